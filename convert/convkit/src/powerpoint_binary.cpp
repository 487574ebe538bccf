// PowerPoint 97-2003 presentations: the text of every slide in the order
// of the presentation, each followed by its notes. The live version of
// each slide is found through the persist directory of the last edit, so
// the old copies an incremental save leaves in the file are not read;
// master slides (their "Click to edit" prompts) are left out.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "binary_fields.h"
#include "compound_file.h"
#include "converters.h"
#include "convkit.h"
#include "text_sink.h"

namespace convkit {

namespace {

enum Record : std::uint16_t {
    rt_document = 0x03E8,
    rt_slide = 0x03EE,
    rt_slide_atom = 0x03EF,
    rt_notes = 0x03F0,
    rt_slide_persist = 0x03F3,
    rt_main_master = 0x03F8,
    rt_text_chars = 0x0FA0,
    rt_text_bytes = 0x0FA8,
    rt_slide_list = 0x0FF0,
    rt_user_edit = 0x0FF5,
    rt_persist_directory = 0x1772,
};

constexpr std::uint32_t token_plain = 0xE391C05F, token_encrypted = 0xF3D1C4DF;
constexpr std::size_t header_size = 8;
constexpr std::uint16_t slide_list_slides = 0, slide_list_masters = 1, slide_list_notes = 2;

struct Header {
    std::uint16_t instance = 0, type = 0;
    bool container = false;
    std::uint32_t length = 0;
};

class Presentation {
public:
    Presentation(Fields stream, TextSink& sink) : stream_(stream), sink_(sink) {}

    // Follows the chain of edits from the newest back, the newest entry
    // of every persist id winning.
    bool read_persist_directory(std::uint32_t edit) {
        std::set<std::uint32_t> seen;
        for (bool newest = true; edit != 0 || newest; newest = false) {
            Header header;
            if (!seen.insert(edit).second || !header_at(edit, header) || header.type != rt_user_edit ||
                header.length < 20)
                return false;
            const std::size_t at = edit + header_size;
            if (newest) document_id_ = stream_.u32(at + 16);
            const std::uint32_t directory = stream_.u32(at + 12);
            Header list;
            if (!header_at(directory, list) || list.type != rt_persist_directory) return false;
            // Entries: a 20-bit first id and a 12-bit count, then the offsets.
            std::size_t p = directory + header_size;
            const std::size_t end = p + list.length;
            while (p + 4 <= end) {
                const std::uint32_t entry = stream_.u32(p);
                const std::uint32_t first = entry & 0xFFFFF, count = entry >> 20;
                p += 4;
                if (p + 4 * std::size_t{count} > end) return false;
                for (std::uint32_t i = 0; i < count; ++i) persist_.emplace(first + i, stream_.u32(p + 4 * i));
                p += 4 * std::size_t{count};
            }
            edit = stream_.u32(at + 8);  // the previous edit; 0 for the first
        }
        return true;
    }

    // The slides listed by the document, each with its notes.
    bool convert_slides() {
        Header document;
        auto found = persist_.find(document_id_);
        if (found == persist_.end() || !header_at(found->second, document) || document.type != rt_document)
            return false;
        struct Listed {
            std::uint32_t persist_id, slide_id;
            std::size_t first, end;  // the outline text records that follow the persist atom
        };
        std::vector<Listed> slides;
        std::map<std::uint32_t, std::uint32_t> notes_by_id;  // notes id -> persist id
        const std::size_t document_end = found->second + header_size + document.length;
        for (std::size_t p = found->second + header_size; p < document_end;) {
            Header list;
            if (!header_at(p, list) || p + header_size + list.length > document_end) break;
            const std::size_t list_end = p + header_size + list.length;
            if (list.type == rt_slide_list && list.instance != slide_list_masters) {
                for (std::size_t q = p + header_size; q < list_end;) {
                    Header child;
                    if (!header_at(q, child) || q + header_size + child.length > list_end) break;
                    const std::size_t data = q + header_size;
                    if (child.type == rt_slide_persist && child.length >= 16) {
                        if (list.instance == slide_list_slides)
                            slides.push_back({stream_.u32(data), stream_.u32(data + 12), data + child.length, data + child.length});
                        else if (list.instance == slide_list_notes)
                            notes_by_id[stream_.u32(data + 12)] = stream_.u32(data);
                    }
                    q = data + child.length;
                    if (!slides.empty() && list.instance == slide_list_slides) slides.back().end = q;
                }
            }
            p = list_end;
        }
        for (const Listed& slide : slides) {
            if (sink_.full()) break;
            sink_.end_line();
            put_texts(slide.first, slide.end);
            const std::uint32_t notes_id = slide_part(slide.persist_id, rt_slide);
            auto notes = notes_by_id.find(notes_id);
            if (notes_id != 0 && notes != notes_by_id.end()) slide_part(notes->second, rt_notes);
        }
        return true;
    }

    // Without a usable persist directory: every text in the stream, the
    // master slides' and their outline excepted.
    void convert_all() { put_texts(0, stream_.size(), true); }

private:
    bool header_at(std::size_t at, Header& header) const {
        if (!stream_.has(at, header_size)) return false;
        const std::uint16_t version = stream_.u16(at);
        header.container = (version & 0x0F) == 0x0F;
        header.instance = version >> 4;
        header.type = stream_.u16(at + 2);
        header.length = stream_.u32(at + 4);
        return stream_.has(at + header_size, header.length);
    }

    // The texts in a slide or notes container with its persist id, each
    // once; for a slide, the id of its notes (0 when none).
    std::uint32_t slide_part(std::uint32_t persist_id, std::uint16_t type) {
        if (!read_.insert(persist_id).second) return 0;  // a slide listed again is read once
        auto found = persist_.find(persist_id);
        Header header;
        if (found == persist_.end() || !header_at(found->second, header) || header.type != type) return 0;
        const std::size_t data = found->second + header_size;
        put_texts(data, data + header.length);
        Header atom;
        if (type == rt_slide && header_at(data, atom) && atom.type == rt_slide_atom && atom.length >= 20)
            return stream_.u32(data + header_size + 16);
        return 0;
    }

    // Every text record between `at` and `end`, containers entered rather
    // than skipped, so the walk is flat and each record is read once.
    void put_texts(std::size_t at, std::size_t end, bool skip_masters = false) {
        std::size_t skip_until = 0;
        while (at < end && !sink_.full()) {
            Header header;
            if (!header_at(at, header)) break;
            const std::size_t data = at + header_size;
            if (skip_masters && at >= skip_until &&
                (header.type == rt_main_master ||
                 (header.type == rt_slide_list && header.instance == slide_list_masters)))
                skip_until = data + header.length;
            if (at >= skip_until) {
                if (header.type == rt_text_chars) {
                    for (std::size_t i = 0; i + 1 < header.length; i += 2) put(stream_.u16(data + i));
                    end_text();
                } else if (header.type == rt_text_bytes) {
                    // The low bytes of UTF-16 characters.
                    for (std::size_t i = 0; i < header.length; ++i) put(stream_.u8(data + i));
                    end_text();
                }
            }
            at = header.container ? data : data + header.length;
        }
    }

    void put(char32_t c) {
        if (c >= 0xDC00 && c < 0xE000 && high_) {
            sink_.put(0x10000 + ((high_ - 0xD800) << 10) + (c - 0xDC00));
            high_ = 0;
            return;
        }
        if (high_) sink_.put(U' ');
        high_ = 0;
        if (c >= 0xD800 && c < 0xDC00) high_ = c;
        else if (c == 0x0D || c == 0x0B) sink_.line_break();
        else if (c == 0x09 || c >= 0x20) sink_.put(c);
    }

    void end_text() {
        if (high_) sink_.put(U' ');
        high_ = 0;
        sink_.end_line();
    }

    Fields stream_;
    TextSink& sink_;
    std::map<std::uint32_t, std::uint32_t> persist_;  // persist id -> offset in the stream
    std::set<std::uint32_t> read_;  // persist ids of the slides and notes read
    std::uint32_t document_id_ = 0;
    char32_t high_ = 0;
};

}  // namespace

std::int32_t convert_powerpoint(std::string_view bytes, TextSink& sink) {
    CompoundFile file;
    std::vector<unsigned char> main, user;
    if (!file.open(bytes) || !file.read_stream(u"PowerPoint Document", DA_MAX_INPUT, &main)) return DA_ERR_DAMAGED;
    if (file.has_stream(u"EncryptedSummary")) return DA_ERR_PROTECTED;
    Presentation presentation(Fields(main), sink);
    // The current user's record names the last edit.
    if (file.read_stream(u"Current User", 4096, &user)) {
        const Fields current(user);
        if (current.u32(12) == token_encrypted) return DA_ERR_PROTECTED;
        if (current.u32(12) == token_plain && presentation.read_persist_directory(current.u32(16)) &&
            presentation.convert_slides())
            return DA_OK;
    }
    presentation.convert_all();
    return DA_OK;
}

}  // namespace convkit
