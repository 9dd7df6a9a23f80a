// The environment callback: the core's requests to its host.
#include "host/core_host.h"

namespace cx {

bool CoreHost::envCb(unsigned cmd, void *data)
{
    return instance().env(cmd, data);
}

bool CoreHost::env(unsigned cmd, void *data)
{
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        return data && *(const retro_pixel_format *)data == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        supportsNoGame = data && *(const bool *)data;
        return true;
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
        if (data)
            *(unsigned *)data = 2;
        return true;
    case RETRO_ENVIRONMENT_SET_CONTENT_INFO_OVERRIDE:
        fullpathExtensions.clear();
        for (const retro_system_content_info_override *o = (const retro_system_content_info_override *)data;
             o && o->extensions; o++) {
            if (!o->need_fullpath)
                continue;
            if (!fullpathExtensions.empty())
                fullpathExtensions += '|';
            fullpathExtensions += o->extensions;
        }
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
        captureOptions((const retro_core_options_v2 *)data);
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL: {
        const retro_core_options_v2_intl *intl = (const retro_core_options_v2_intl *)data;
        captureOptions(intl ? intl->us : nullptr);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace cx
