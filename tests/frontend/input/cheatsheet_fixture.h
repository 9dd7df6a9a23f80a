// What the cheat-sheet tests share: the built-in profiles they describe and
// readers of a sheet's headings and rows.
#pragma once

#include "input/cheatsheet.h"
#include "tests/frontend/input/cheatsheet_golden.h"

#include <string>
#include <vector>

inline cx::Profile cheatsheetTestKeyboard()
{
    return cx::Profile::builtin(cx::DeviceClass::Keyboard, {true}, false);
}

inline cx::Profile cheatsheetTestPad(bool pro)
{
    return cx::Profile::builtin(cx::DeviceClass::Pad, {true}, pro);
}

inline std::vector<std::string> cheatsheetTestHeadings(const cx::Sheet &sheet)
{
    std::vector<std::string> out;
    for (const cx::SheetLine &row : sheet.rows)
        if (row.heading)
            out.push_back(row.label);
    return out;
}

// The value of the first plain row with the label, or "<none>".
inline std::string cheatsheetTestValue(const cx::Sheet &sheet, const std::string &label)
{
    for (const cx::SheetLine &row : sheet.rows)
        if (!row.heading && row.label == label)
            return row.value;
    return "<none>";
}
