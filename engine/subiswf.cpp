#include "subiswf.h"

#include "abort.h"
#include "indint.h"

int wx7_sample_read(wx7_xstream* s, wx7_sample* out) {
    std::int64_t value = wx7_num_read(s);
    if (value == WX7_NUM_END) return 0;
    std::int64_t offset = wx7_num_read(s);
    if (value < 0 || offset < 1) WX7_ABORT(WX7_E_INTERNAL, wx7_xpath(s).c_str());
    std::uint32_t length = 0;
    for (;;) {
        int c = wx7_xgetc(s);
        if (c < 0 || length > WX7_MAX_WORD) WX7_ABORT(WX7_E_INTERNAL, wx7_xpath(s).c_str());
        if (c == 0) break;
        out->word[length++] = static_cast<unsigned char>(c);
    }
    out->word[length] = 0;
    out->length = length;
    out->value = static_cast<std::uint32_t>(value);
    out->offset = static_cast<std::uint32_t>(offset - 1);
    return 1;
}

void wx7_sample_write(wx7_wstream* w, std::uint32_t value, std::uint64_t offset, std::string_view word) {
    if (offset >= 0xFFFFFFFFu) WX7_ABORT(WX7_E_WRITE, w->path.c_str());
    wx7_num_write(w, value);
    wx7_num_write(w, static_cast<std::uint32_t>(offset + 1));
    wx7_wwrite(w, word.data(), word.size());
    wx7_wputc(w, 0);
}
