// Text-encoding helpers. Paths and texts are UTF-8 throughout and the host
// takes UTF-8 file names, so the path layer needs no conversion; the UTF-16
// converters stay for callers that exchange UTF-16 text. The local code page
// is taken to be UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Converts in_size UTF-16 units to UTF-8. With out == NULL only counts the
// bytes. *out_chars holds the capacity of out on entry and the bytes
// produced (or needed) on return. A lone or reversed surrogate, or too
// small an output, stops the conversion and returns false.
bool utf16_conv_utf8(uint8_t *out, size_t *out_chars, const uint16_t *in, size_t in_size);

// NUL-terminated UTF-16 text into a bounded, terminated UTF-8 buffer.
// True when the whole text fitted and converted.
bool utf16_to_char_string(const uint16_t *in, char *s, size_t len);

// Heap UTF-16 copy of NUL-terminated UTF-8 text, NUL-terminated. Malformed
// bytes become U+FFFD. NULL for an empty or absent text. Free with free().
uint16_t *utf8_to_utf16_string_alloc(const char *str);

// Heap UTF-8 copy of NUL-terminated UTF-16 text; unpaired surrogates become
// U+FFFD. NULL for an empty or absent text. Free with free().
char *utf16_to_utf8_string_alloc(const uint16_t *str);

// Between UTF-8 and the local code page: both are UTF-8 here, so these are
// heap copies. NULL for an empty or absent text.
char *utf8_to_local_string_alloc(const char *str);
char *local_to_utf8_string_alloc(const char *str);
