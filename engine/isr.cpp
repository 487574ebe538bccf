#include "isr.h"

#include "abort.h"

void wx7_isr::next_word() { set_end(); }

int isr_close(isr_ptr reader) {
    int result = 0;
    while (reader) {
        if (reader->close_inputs() < 0) result = -1;
        // The attached chain is closed iteratively: a reader handed over by a
        // union of one input carries the union as its attachment.
        isr_ptr attached = std::move(reader->attached);
        reader = std::move(attached);
    }
    return result;
}

int isr_close_all(std::vector<isr_ptr>& readers) {
    int result = 0;
    for (isr_ptr& r : readers)
        if (isr_close(std::move(r)) < 0) result = -1;
    readers.clear();
    return result;
}

void isr_close_checked(isr_ptr reader) {
    if (isr_close(std::move(reader)) < 0) WX7_ABORT(WX7_E_STAT, "isr_close");
}

void isr_set_text(wx7_isr& reader, std::string_view text) {
    reader.text.assign(text.substr(0, ISR_TEXT_MAX));
}
