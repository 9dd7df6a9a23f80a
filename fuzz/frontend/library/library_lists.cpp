// The library's two files that other copies of the program write beside it,
// over arbitrary bytes: the first byte picks the shared favourites and
// recents ("user.tsv") or the scan cache ("scan.tsv"). Whatever either
// reads must write back to a text that reads the same.
#include "library/library.h"
#include "library/library_lists.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

// The rows of a scan cache text, in path order.
static std::vector<cx::lib::ScanFile> scanRows(const std::string &text)
{
    std::vector<cx::lib::ScanFile> files;
    for (const auto &row : cx::lib::parseCache(text)) {
        if (row.first != row.second.path)
            abort();
        files.push_back(row.second);
    }
    return files;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] & 1) {
        const cx::lib::UserLists lists = cx::lib::parseUserLists(text);
        const std::string written = cx::lib::serializeUserLists(lists);
        if (cx::lib::serializeUserLists(cx::lib::parseUserLists(written)) != written)
            abort();
        // Recording a play keeps the recents within their limit.
        cx::lib::UserLists edited = lists;
        for (const cx::lib::UserItem &item : lists.favorites) {
            cx::lib::recordPlayIn(edited, item, cx::lib::kRecentLimit);
            if (edited.recents.size() > cx::lib::kRecentLimit)
                abort();
        }
    } else {
        const std::string written = cx::lib::serializeCache(scanRows(text));
        if (cx::lib::serializeCache(scanRows(written)) != written)
            abort();
    }
    return 0;
}
