// Disc images and ".m3u" playlists of discs. The disc list lives inside the
// core; the host reaches it through the core's extended disc control.
#include "host/core_host.h"

#include "host/paths.h"

#include <cctype>
#include <cstring>

namespace cx {

// Decides by the extension alone, as pathExt returns it; the file is not opened, so a missing file
// can still pass.
bool CoreHost::isDiscImage(const std::string &path)
{
    const std::string ext = pathExt(path);
    return ext == "cue" || ext == "cdi" || ext == "chd" || ext == "iso";
}

// Adds one empty slot to the core's list, then points that last slot at the path: with two discs
// listed the image lands at index 2, which is returned. Any missing callback or failed step gives
// -1.
int CoreHost::appendDiscImage(const std::string &path)
{
    const retro_disk_control_ext_callback &dc = diskControl;
    if (!isDiscImage(path) || !diskControlSet || !dc.add_image_index || !dc.replace_image_index ||
        !dc.get_num_images)
        return -1;
    if (!dc.add_image_index())
        return -1;
    const unsigned count = dc.get_num_images();
    // Keeps count - 1 from wrapping to the largest unsigned index.
    if (count == 0)
        return -1;
    const unsigned index = count - 1;
    retro_game_info info{};
    info.path = path.c_str();
    if (dc.replace_image_index(index, &info))
        return (int)index;
    // Take the empty slot away again, so the list stays as it was.
    dc.replace_image_index(index, nullptr);
    return -1;
}

// Only a successful append marks the disc state dirty and publishes a snapshot.
int CoreHost::discAppend(const std::string &path)
{
    if (refusal("discAppend", true))
        return -1;
    const int index = appendDiscImage(path);
    if (index >= 0) {
        discDirty = true;
        publishSnapshot();
    }
    return index;
}

void CoreHost::discSetEject(bool eject)
{
    // Calls from other threads are queued and rerun on the owner thread.
    if (!onOwner()) {
        queue([this, eject] { discSetEject(eject); });
        return;
    }
    if (refusal("discSetEject", true) || !diskControlSet || !diskControl.set_eject_state)
        return;
    const bool done = diskControl.set_eject_state(eject);
    // Only closing the tray can mount a disc; a failed close passes false and changes nothing.
    if (!eject)
        followMountedDisc(done);
    discDirty = true;
    publishSnapshot();
}

void CoreHost::discSetIndex(unsigned index)
{
    if (!onOwner()) {
        queue([this, index] { discSetIndex(index); });
        return;
    }
    if (refusal("discSetIndex", true) || !diskControlSet || !diskControl.set_image_index)
        return;
    // With the tray open the mounted name waits until discSetEject(false) closes it.
    followMountedDisc(diskControl.set_image_index(index));
    discDirty = true;
    publishSnapshot();
}

// After a successful change with the tray closed, takes the core's path at the current index as
// the mounted disc and counts one change, unless it equals mountedPath.
void CoreHost::followMountedDisc(bool follow)
{
    const retro_disk_control_ext_callback &dc = diskControl;
    if (!follow || !dc.get_eject_state || dc.get_eject_state() || !dc.get_image_index || !dc.get_image_path)
        return;
    char buf[4096];
    memset(buf, 0, sizeof buf);
    if (!dc.get_image_path(dc.get_image_index(), buf, sizeof buf))
        return;
    // A core that fills all 4096 bytes leaves no terminator for the copy below.
    buf[sizeof buf - 1] = '\0';
    const std::string path = buf;
    if (path.empty() || path == mountedPath)
        return;
    // contentPath and saveStem stay: save RAM and the library keep to the
    // content that was opened.
    mountedPath = path;
    displayName = pathStem(path);
    discChangeCount++;
}

// Queries the core on each call; without content or disc control it returns an empty DiscInfo.
CoreHost::DiscInfo CoreHost::discInfoLive()
{
    DiscInfo info;
    const retro_disk_control_ext_callback &dc = diskControl;
    if (!contentLoaded || !diskControlSet || !dc.get_num_images)
        return info;
    info.count = dc.get_num_images();
    info.active = info.count > 0 || noContentCdBoot;
    info.ejected = dc.get_eject_state ? dc.get_eject_state() : false;
    info.index = dc.get_image_index ? dc.get_image_index() : 0;
    for (unsigned i = 0; i < info.count; i++) {
        char path[4096];
        memset(path, 0, sizeof path);
        // A failed read still pushes an empty path, keeping paths and labels aligned by index.
        if (!dc.get_image_path || !dc.get_image_path(i, path, sizeof path))
            path[0] = '\0';
        path[sizeof path - 1] = '\0';
        info.paths.push_back(path);

        std::string label;
        char buf[256];
        memset(buf, 0, sizeof buf);
        if (dc.get_image_label && dc.get_image_label(i, buf, sizeof buf) && buf[0]) {
            buf[sizeof buf - 1] = '\0';
            label = buf;
            // A label "discs/Game.cue" shows as "Game.cue"; with no label and no path the third
            // image shows as "Disc 3".
            const size_t sep = label.find_last_of("/\\");
            if (sep != std::string::npos)
                label.erase(0, sep + 1);
        } else {
            memset(buf, 0, sizeof buf);
            if (dc.get_image_path && dc.get_image_path(i, buf, sizeof buf) && buf[0]) {
                buf[sizeof buf - 1] = '\0';
                label = pathStem(buf);
            }
        }
        if (label.empty())
            label = "Disc " + std::to_string(i + 1);
        info.labels.push_back(label);
    }
    return info;
}

CoreHost::DiscInfo CoreHost::discInfo()
{
    // Other threads get the copy in pinned rather than calling into the core.
    if (!onOwner())
        return pinned.disc;
    return discInfoLive();
}

// The first entry that is not one of the four disc types, or does not exist, clears discs and
// fails; an empty list fails too. error is set only on failure.
bool CoreHost::readPlaylist(const std::string &path, std::vector<std::string> &discs, std::string &error)
{
    discs.clear();
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    const std::string name = pathStem(path);
    const std::vector<std::string> entries =
        parseM3u(std::string(bytes.begin(), bytes.end()), pathDir(absolutePath(path)));
    for (const std::string &entry : entries) {
        const std::string abs = absolutePath(entry);
        if (!isDiscImage(abs)) {
            error = name + ".m3u lists " + entry + ", which is not a CD image (cue, cdi, chd or iso)";
            discs.clear();
            return false;
        }
        if (!fileExists(abs)) {
            error = name + ".m3u lists " + entry + ", which does not exist";
            discs.clear();
            return false;
        }
        discs.push_back(abs);
    }
    if (discs.empty()) {
        error = name + ".m3u lists no disc images";
        return false;
    }
    return true;
}

}  // namespace cx
