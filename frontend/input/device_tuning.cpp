// The device tuning of devices.h with its settings keys and ranges, which
// port the host mouse drives and when it is captured, the light-gun
// mapping over the drawn picture, and the core options held by the
// application.
#include "input/devices.h"

#include "host/config.h"

#include <cmath>
#include <string_view>

namespace cx {

namespace {

enum class TuningField : uint8_t { MouseSpeed, RotarySpeed, StickSpeed, Deadzone, MousePort, GunSource };

struct TuningRow {
    const char *name;
    TuningField field;
};

// In loading order; the names are settings keys.
constexpr TuningRow kTuningRows[] = {
    {"mouse_speed", TuningField::MouseSpeed}, {"rotary_speed", TuningField::RotarySpeed},
    {"stick_speed", TuningField::StickSpeed}, {"deadzone", TuningField::Deadzone},
    {"mouse_port", TuningField::MousePort},   {"gun_source", TuningField::GunSource},
};

constexpr float kTuningMinSpeed = 0.05f;
constexpr float kTuningMaxSpeed = 16.0f;

bool tuningNameKnown(const std::string &name)
{
    for (const TuningRow &row : kTuningRows)
        if (name == row.name)
            return true;
    return false;
}

// NaN and minus infinity end at the low end, plus infinity at the high one.
float tuningClampSpeed(float v)
{
    if (!(v >= kTuningMinSpeed))
        return kTuningMinSpeed;
    return v > kTuningMaxSpeed ? kTuningMaxSpeed : v;
}

int32_t tuningClampInt(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Reads the field from one key when it is stored, clamped; otherwise the
// field keeps what it had.
void tuningReadField(const Config &config, const std::string &key, TuningField field, DeviceSettings &s)
{
    if (!config.has(key))
        return;
    switch (field) {
    case TuningField::MouseSpeed:
        s.mouse_speed = tuningClampSpeed(config.getFloat(key, s.mouse_speed));
        break;
    case TuningField::RotarySpeed:
        s.rotary_speed = tuningClampSpeed(config.getFloat(key, s.rotary_speed));
        break;
    case TuningField::StickSpeed:
        s.stick_speed = tuningClampSpeed(config.getFloat(key, s.stick_speed));
        break;
    case TuningField::Deadzone:
        s.deadzone = tuningClampInt(config.getInt(key, s.deadzone), 0, 60);
        break;
    case TuningField::MousePort: {
        const int32_t v = config.getInt(key, s.mouse_port);
        s.mouse_port = v < 0 ? -1 : v > 0 ? 1 : 0;
        break;
    }
    case TuningField::GunSource:
        s.gun_source = tuningClampInt(config.getInt(key, s.gun_source), 0, 2);
        break;
    }
}

bool tuningPointerKind(DevKind kind)
{
    switch (kind) {
    case DevKind::MouseSt:
    case DevKind::MouseAmiga:
    case DevKind::MouseAmigaAdapter:
    case DevKind::Rotary:
    case DevKind::LightGun:
        return true;
    default:
        return false;
    }
}

// One axis of the light-gun mapping: t is the point's share of the picture.
int tuningGunAxis(double t)
{
    if (t > 0.99999)
        return 32767;
    // Also NaN, which no integer conversion may see.
    if (!(t > 0.0))
        return -32767;
    const int v = (int)std::trunc(t * 65536.0) - 32768;
    return v < -32767 ? -32767 : v;
}

bool tuningStartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

DeviceSettings DeviceSettings::load(const Config &config, const std::string &gameId)
{
    DeviceSettings s;
    for (const TuningRow &row : kTuningRows) {
        tuningReadField(config, devKey("", row.name), row.field, s);
        if (!gameId.empty())
            tuningReadField(config, devKey(gameId, row.name), row.field, s);
    }
    return s;
}

bool DeviceSettings::defined(const Config &config, const std::string &gameId, const std::string &name)
{
    return tuningNameKnown(name) && config.has(devKey(gameId, name));
}

void DeviceSettings::set(Config &config, const std::string &gameId, const std::string &name, const std::string &value)
{
    // Only the six fields have keys; another name would leave a key nothing reads.
    if (tuningNameKnown(name))
        config.set(devKey(gameId, name), value);
}

void DeviceSettings::clear(Config &config, const std::string &gameId, const std::string &name)
{
    if (tuningNameKnown(name))
        config.erase(devKey(gameId, name));
}

int resolveMousePort(const std::array<DevKind, kConsolePortCount> &kinds, int preference)
{
    if ((preference == 0 || preference == 1) && tuningPointerKind(kinds[(size_t)preference]))
        return preference;
    if (tuningPointerKind(kinds[0]))
        return 0;
    if (tuningPointerKind(kinds[1]))
        return 1;
    return -1;
}

bool wantRelativeMouse(const CaptureInputs &inputs)
{
    return inputs.mouseDevice && inputs.windowFocused && inputs.gameRunning && !inputs.uiOpen &&
           !inputs.userReleased;
}

bool gunCoords(const PicRect &rect, float x, float y, int &gunX, int &gunY)
{
    gunX = 0;
    gunY = 0;
    if (!(rect.w > 0.0f) || !(rect.h > 0.0f))
        return false;
    const double u = ((double)x - rect.x) / rect.w;
    const double v = ((double)y - rect.y) / rect.h;
    gunX = tuningGunAxis(u);
    gunY = tuningGunAxis(v);
    return u >= 0.0 && u < 1.0 && v >= 0.0 && v < 1.0;
}

void gunToPointer(const PicRect &rect, int gunX, int gunY, float &x, float &y)
{
    x = (float)(rect.x + ((double)gunX + 32768.0) / 65536.0 * rect.w);
    y = (float)(rect.y + ((double)gunY + 32768.0) / 65536.0 * rect.h);
}

bool lockedCoreOptionFor(const std::string &key, std::string &value, const std::array<bool, kConsolePortCount> &pro)
{
    value.clear();
    if (key == "corvane_alt_inputs") {
        value = "disabled";
        return true;
    }
    static constexpr std::string_view kPortPrefixes[kConsolePortCount] = {"corvane_p1_", "corvane_p2_"};
    const std::string_view k = key;
    for (unsigned port = 0; port < kConsolePortCount; port++) {
        if (!tuningStartsWith(k, kPortPrefixes[port]))
            continue;
        const std::string_view rest = k.substr(kPortPrefixes[port].size());
        if (rest == "numpad_to_kb") {
            value = "disabled";
            return true;
        }
        if (rest == "device") {
            value = pro[port] ? "pad_pro" : "auto";
            return true;
        }
        // Held with no value of its own: the core host holds it at its default.
        if (tuningStartsWith(rest, "retropad_"))
            return true;
    }
    return false;
}

bool lockedCoreOption(const std::string &key, std::string &value)
{
    return lockedCoreOptionFor(key, value, {false, false});
}

}  // namespace cx
