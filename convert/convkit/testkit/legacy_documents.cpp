/*
 * Builds in-memory test files for the converters: Word 97 documents with a piece table and
 * optional revision marks, BIFF8 workbooks with shared strings, PowerPoint streams with persist
 * directories and user edits, WordPerfect files, and several small record-based worksheets and a
 * paged text file. add16 and add32 append little-endian values, and set16 and set32 patch them in
 * place. Headers are therefore laid out zeroed and filled in once later offsets and sizes are
 * known. Formats read from compound files are wrapped through compound_file with their named
 * streams.
 */
#include "legacy_documents.h"

#include <cstring>

#include "compound_builder.h"

namespace convkit_testkit {

namespace {

// The low byte comes first, so 0x1234 appends 0x34 and then 0x12; bits above 16 are dropped.
void add16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void add32(std::string& out, std::uint32_t value) {
    add16(out, value & 0xFFFF);
    add16(out, value >> 16);
}

// Overwrites two bytes in place; `at` + 1 must already lie inside `out`, because operator[] does
// not grow the string.
void set16(std::string& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

void set32(std::string& out, std::size_t at, std::uint32_t value) {
    set16(out, at, value & 0xFFFF);
    set16(out, at + 2, value >> 16);
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string compound(const Streams& streams) {
    Bytes file = compound_file(streams);
    return std::string(file.begin(), file.end());
}

// The six bytes that every cell record here begins with: row, column, then a format index of 0x0F.
std::string cell_head(std::uint16_t row, std::uint16_t column) {
    std::string data;
    add16(data, row);
    add16(data, column);
    add16(data, 0x0F);  // format
    return data;
}

// A BIFF8 string's flags and characters, 8-bit when every character fits.
std::string biff_chars(const std::u16string& text) {
    // A single character above 0xFF makes the whole string 16-bit. The leading flag byte is 1 for
    // 16-bit and 0 for 8-bit characters, so u"ab" gives 00 61 62.
    bool wide = false;
    for (char16_t c : text) wide |= c > 0xFF;
    std::string out(1, wide ? 1 : 0);
    for (char16_t c : text) {
        if (wide) add16(out, c);
        else out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

std::string utf16le(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) add16(out, c);
    return out;
}

std::string word_document(const std::vector<WordPiece>& pieces, std::uint16_t flags) {
    constexpr std::size_t fib_size = 898;  // Word 97: 14 shorts, 22 longs, 93 offset and length pairs
    std::string main(fib_size, '\0');
    set16(main, 0, 0xA5EC);
    set16(main, 2, 0xC1);
    set16(main, 0x0A, 0x0200 | 0x0004 | flags);  // table stream "1Table", complex
    // Each count sits just before its array. The 14 shorts end at 62, where the count of 22 longs
    // starts. Those end at 152, where the count of 93 pairs begins, so pair n lies at 154 + 8n,
    // the same place the converter computes.
    set16(main, 32, 14);
    set16(main, 62, 22);
    set16(main, 152, 93);

    // The text, pieces stored last first.
    std::vector<std::uint32_t> offsets(pieces.size());
    // Pieces are written in reverse so that their bytes lie out of character order, as in
    // fast-saved files; offsets[i] still records where piece i starts.
    for (std::size_t i = pieces.size(); i-- > 0;) {
        offsets[i] = static_cast<std::uint32_t>(main.size());
        for (char16_t c : pieces[i].text) {
            if (pieces[i].eight_bit) main += static_cast<char>(c);
            else add16(main, c);
        }
    }
    const std::size_t text_end = main.size();
    std::string plc;
    std::uint32_t cp = 0;
    // The piece table's character positions: n + 1 rising values, namely each piece's start
    // followed by the end of the last piece.
    for (const WordPiece& piece : pieces) {
        add32(plc, cp);
        cp += static_cast<std::uint32_t>(piece.text.size());
    }
    add32(plc, cp);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Each descriptor is 8 bytes: two zero bytes, the 32-bit offset, then the 16-bit property
        // modifier.
        add16(plc, 0);
        // An 8-bit piece's offset is doubled and flagged in bit 30, which the converter undoes by
        // masking and halving. For example, offset 898 becomes 1796 | 0x40000000.
        add32(plc, pieces[i].eight_bit ? (offsets[i] * 2) | 0x40000000 : offsets[i]);
        // sprmCFRMarkDel with operand 1 by its index 0x41 in the one-sprm form
        add16(plc, pieces[i].revision == Revision::deleted_piece ? 0x0100 | 0x41 << 1 : 0);
    }
    // A group of property modifiers (tag 1, a 16-bit length of 2, two zero bytes) comes before the
    // piece table, so the converter has to step over it before it finds tag 2.
    std::string table("\x01\x02\x00\x00\x00", 5);  // a property modifier of two bytes before the piece table
    table += '\x02';
    add32(table, static_cast<std::uint32_t>(plc.size()));
    table += plc;
    // The fourth of the 32-bit values, at 64 + 4 * 3, holds the total character count.
    set32(main, 76, cp);  // ccpText
    // Pair 33 places the piece table at offset 0 of the table stream and gives the size of the
    // whole table, group included.
    set32(main, 154 + 33 * 8, 0);
    set32(main, 154 + 33 * 8 + 4, static_cast<std::uint32_t>(table.size()));

    // Character properties: a page of runs in byte order (the pieces' bytes
    // lie last first), each run's properties at the page's end: 0x0800
    // marks deleted text, 0x0801 inserted text.
    bool marked = false;
    // Only inserted and deleted runs need a character property page; deleted_piece is marked in
    // the piece table alone.
    for (const WordPiece& piece : pieces) marked |= piece.revision == Revision::inserted || piece.revision == Revision::deleted;
    if (!marked) return compound({{u"WordDocument", bytes_of(main)}, {u"1Table", bytes_of(table)}});
    // The property page has to start on a 512-byte boundary because the bin table names pages by
    // number. For example, a 1000-byte stream is padded to 1024 and its page is number 2.
    main.resize((main.size() + 511) / 512 * 512, '\0');
    const std::size_t page = main.size();
    std::string fkp(512, '\0');
    const std::size_t runs = pieces.size();
    fkp[511] = static_cast<char>(runs);
    // Runs follow the pieces' bytes in rising order, so run 0 is the last piece. Each run starts
    // at its piece's offset and ends where the next run starts; text_end closes the last run.
    for (std::size_t run = 0; run < runs; ++run) {
        const std::size_t i = runs - 1 - run;  // the piece whose bytes come run-th
        set32(fkp, 4 * run, offsets[i]);
        if (pieces[i].revision != Revision::inserted && pieces[i].revision != Revision::deleted) continue;
        // Property entries grow downward from byte 500, four bytes apart: a length byte of 3
        // followed by three bytes. The run's index byte stores the entry's offset halved, which
        // the converter doubles again. For example, run 1 gets offset 496, stored as 248.
        const std::size_t chpx = 500 - 4 * run;
        fkp[4 * (runs + 1) + run] = static_cast<char>(chpx / 2);
        fkp[chpx] = 3;
        set16(fkp, chpx + 1, pieces[i].revision == Revision::deleted ? 0x0800 : 0x0801);
        // The operand is 1. With 0x0800 the converter treats the run as deleted; 0x0801 is stepped
        // over as an unrelated one-byte property.
        fkp[chpx + 3] = 1;
    }
    set32(fkp, 4 * runs, static_cast<std::uint32_t>(text_end));
    main += fkp;
    std::string bins;
    // The bin table has one entry: a boundary pair made of the lowest text offset (the last piece,
    // which is stored first) and text_end, then the page number. The converter's count is (12 - 4)
    // / 8 = 1.
    add32(bins, offsets.back());
    add32(bins, static_cast<std::uint32_t>(text_end));
    add32(bins, static_cast<std::uint32_t>(page / 512));
    // Pair 12 points just past the piece table, where the bin table is appended next.
    set32(main, 154 + 12 * 8, static_cast<std::uint32_t>(table.size()));
    set32(main, 154 + 12 * 8 + 4, static_cast<std::uint32_t>(bins.size()));
    table += bins;
    return compound({{u"WordDocument", bytes_of(main)}, {u"1Table", bytes_of(table)}});
}

// A record is a 16-bit type, then the 16-bit length of its data, then the data.
std::string biff_record(std::uint16_t type, const std::string& data) {
    std::string out;
    add16(out, type);
    add16(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

std::string label_sst(std::uint16_t row, std::uint16_t column, std::uint32_t index) {
    std::string data = cell_head(row, column);
    add32(data, index);
    return biff_record(0x00FD, data);
}

std::string number_cell(std::uint16_t row, std::uint16_t column, double value) {
    std::string data = cell_head(row, column);
    char raw[8];
    // The double's eight bytes are copied as the host stores them.
    std::memcpy(raw, &value, 8);
    data.append(raw, 8);
    return biff_record(0x0203, data);
}

std::string rk_cell(std::uint16_t row, std::uint16_t column, std::uint32_t rk) {
    std::string data = cell_head(row, column);
    add32(data, rk);
    return biff_record(0x027E, data);
}

std::string label_cell(std::uint16_t row, std::uint16_t column, const std::u16string& text) {
    std::string data = cell_head(row, column);
    add16(data, static_cast<std::uint32_t>(text.size()));
    return biff_record(0x0204, data + biff_chars(text));
}

// A formula whose result is text is followed by a second record that holds the text: a 16-bit
// character count, then biff_chars.
std::string string_formula(std::uint16_t row, std::uint16_t column, const std::u16string& result) {
    std::string data = cell_head(row, column);
    add32(data, 0);           // a text result ...
    add32(data, 0xFFFF0000);  // ... marked in the value's high bytes
    add16(data, 0);           // flags
    add32(data, 0);
    data += std::string("\x03\x00\x1E\x01\x00", 5);  // the formula's tokens (never read)
    std::string text;
    add16(text, static_cast<std::uint32_t>(result.size()));
    return biff_record(0x0006, data) + biff_record(0x0207, text + biff_chars(result));
}

std::string bool_cell(std::uint16_t row, std::uint16_t column, bool value) {
    std::string data = cell_head(row, column);
    data += static_cast<char>(value ? 1 : 0);
    data += '\0';
    return biff_record(0x0205, data);
}

std::string excel_workbook(const std::vector<std::pair<std::string, std::vector<std::string>>>& sheets,
                           const std::vector<std::u16string>& shared, const std::string& globals) {
    // Each stream part opens with this record: version 0x0600, then the kind, then twelve zero
    // bytes. Kind 5 is used for the globals and 0x10 for each sheet.
    auto bof = [](std::uint16_t kind) {
        std::string data;
        add16(data, 0x0600);
        add16(data, kind);
        data.append(12, '\0');
        return biff_record(0x0809, data);
    };
    // Shared strings in records of at most 8224 bytes, as Excel writes
    // them; the first long one is cut and goes on in the next record, in
    // 16-bit characters.
    std::vector<std::string> parts(1);
    // Both leading counts are set to the number of strings passed in.
    add32(parts[0], static_cast<std::uint32_t>(shared.size()));
    add32(parts[0], static_cast<std::uint32_t>(shared.size()));
    bool cut = false;
    for (const std::u16string& text : shared) {
        std::string count;
        add16(count, static_cast<std::uint32_t>(text.size()));
        // Only the first string longer than 40 characters is split. Its first 20 characters go in
        // this record, and the rest go in the next record after a new flag byte of 1, so it
        // continues as 16-bit text. For example, a 50-character 8-bit string leaves 30 characters,
        // 60 bytes, for the next record.
        if (text.size() > 40 && !cut) {
            cut = true;
            parts.back() += count + biff_chars(text.substr(0, 20));
            parts.emplace_back(1, '\x01');  // the rest in 16-bit characters
            parts.back() += utf16le(text.substr(20));
            continue;
        }
        const std::string encoded = count + biff_chars(text);
        // A string that would push the current record past 8224 bytes starts a new record instead
        // of being split.
        if (parts.back().size() + encoded.size() > 8224) parts.emplace_back();
        parts.back() += encoded;
    }
    std::string sst_records = biff_record(0x00FC, parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) sst_records += biff_record(0x003C, parts[i]);

    // Each sheet record holds its sheet's stream offset, so the size of the globals is summed
    // before anything is written. The sum covers the opening record, the caller's records, the
    // shared strings, the 4-byte end record, and for each sheet record 4 header bytes, 8 data
    // bytes and the name.
    std::size_t globals_size = bof(5).size() + globals.size() + sst_records.size() + 4;
    for (const auto& sheet : sheets) globals_size += 4 + 8 + sheet.first.size();
    std::string out = bof(5) + globals;
    std::size_t position = globals_size;
    for (const auto& sheet : sheets) {
        std::string data;
        add32(data, static_cast<std::uint32_t>(position));
        data += std::string("\0\0", 2);  // visible worksheet
        data += static_cast<char>(sheet.first.size());
        data += '\0';  // 8-bit name
        data += sheet.first;
        out += biff_record(0x0085, data);
        // Each sheet takes its opening record, its cells and a 4-byte end record, so the next
        // sheet starts that much later.
        position += bof(0x10).size() + 4;
        for (const std::string& cell : sheet.second) position += cell.size();
    }
    out += sst_records + biff_record(0x000A, "");
    for (const auto& sheet : sheets) {
        out += bof(0x10);
        for (const std::string& cell : sheet.second) out += cell;
        out += biff_record(0x000A, "");
    }
    return compound({{u"Workbook", bytes_of(out)}});
}

std::string ppt_record(std::uint16_t type, const std::string& data, bool container, std::uint16_t instance) {
    std::string out;
    // The low four bits of the first 16 bits are 0x0F for a container and 0 otherwise; the
    // instance sits above them.
    add16(out, static_cast<std::uint32_t>(instance << 4 | (container ? 0x0F : 0)));
    add16(out, type);
    add32(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

namespace {

// A header atom with type 4 comes first. The text follows as 16-bit characters, or with `bytes` as
// one byte per character, keeping only each character's low byte.
std::string text_atoms(const std::u16string& text, bool bytes = false) {
    std::string header;
    add32(header, 4);  // text type: other
    if (!bytes) return ppt_record(0x0F9F, header) + ppt_record(0x0FA0, utf16le(text));
    std::string latin;
    for (char16_t c : text) latin += static_cast<char>(c);
    return ppt_record(0x0F9F, header) + ppt_record(0x0FA8, latin);
}

// A drawing whose shapes hold the texts, the first as 8-bit characters.
std::string drawing(const std::vector<std::u16string>& texts) {
    std::string shapes;
    for (std::size_t i = 0; i < texts.size(); ++i)
        shapes += ppt_record(0xF004, ppt_record(0xF00D, text_atoms(texts[i], i == 0), true), true);
    return ppt_record(0x040C, ppt_record(0xF002, ppt_record(0xF003, shapes, true), true), true);
}

// Twenty bytes: the persist id, two zero words, the slide id and a final zero word.
std::string persist_atom(std::uint32_t persist_id, std::uint32_t slide_id) {
    std::string data;
    add32(data, persist_id);
    add32(data, 0);
    add32(data, 0);
    add32(data, slide_id);
    add32(data, 0);
    return ppt_record(0x03F3, data);
}

std::string slide_container(const Slide& slide, std::uint32_t notes_id) {
    // The notes id goes at byte 16 of the 24-byte slide atom; it is 0 for a slide without notes.
    std::string atom(24, '\0');
    set32(atom, 16, notes_id);
    return ppt_record(0x03EE, ppt_record(0x03EF, atom) + drawing(slide.boxes), true);
}

std::string persist_directory(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
    std::string data;
    for (const auto& [id, offset] : entries) {
        // Each entry sets bit 20 above the id, followed by the stream offset of that id's record.
        add32(data, id | 1u << 20);
        add32(data, offset);
    }
    return ppt_record(0x1772, data);
}

// Links to the previous edit by its offset, with 0 in the first edit written, and names the offset
// of the persist directory.
std::string user_edit(std::uint32_t previous, std::uint32_t directory) {
    std::string data;
    add32(data, 0);
    add16(data, 0);
    data += std::string("\x00\x03", 2);
    add32(data, previous);
    add32(data, directory);
    add32(data, 1);  // the document's persist id
    add32(data, 100);
    add16(data, 0);
    add16(data, 0);
    return ppt_record(0x0FF5, data);
}

}  // namespace

std::string powerpoint(const std::vector<Slide>& slides, bool stale_copy) {
    // Persist ids: 1 the document, 2 the master, then the slides, then the notes.
    const auto slide_id = [](std::size_t i) { return static_cast<std::uint32_t>(3 + i); };
    std::string stream;
    std::uint32_t previous_edit = 0;
    // A stale copy first writes an older slide with its own directory and edit. The final edit
    // points back to that one, and its own directory maps the same slide id to the current slide.
    if (stale_copy) {
        const std::uint32_t old_slide = static_cast<std::uint32_t>(stream.size());
        stream += slide_container({{}, {u"Outdated words"}, {}}, 0);
        const std::uint32_t directory = static_cast<std::uint32_t>(stream.size());
        stream += persist_directory({{slide_id(0), old_slide}});
        previous_edit = static_cast<std::uint32_t>(stream.size());
        stream += user_edit(0, directory);
    }

    std::string slide_list, notes_list;
    // Notes take persist ids after all the slides, in slide order, and only for slides that have
    // notes. For example, three slides with notes on the second give those notes id 6.
    std::uint32_t next_notes = static_cast<std::uint32_t>(3 + slides.size());
    std::vector<std::uint32_t> notes_ids(slides.size(), 0);
    for (std::size_t i = 0; i < slides.size(); ++i) {
        slide_list += persist_atom(slide_id(i), 256 + static_cast<std::uint32_t>(i));
        for (const std::u16string& text : slides[i].outline) slide_list += text_atoms(text);
        if (!slides[i].notes.empty()) {
            // The notes id is 0x1000 plus the slide's index; the slide atom stores it and the
            // notes list atom names it.
            notes_ids[i] = 0x1000 + static_cast<std::uint32_t>(i);
            notes_list += persist_atom(next_notes++, notes_ids[i]);
        }
    }
    const std::string master_list = persist_atom(2, 0x80000000) + text_atoms(u"Click to edit Master title style");
    std::vector<std::pair<std::uint32_t, std::uint32_t>> directory;
    // Each directory offset is taken just before its record is appended, so it points at the
    // record's header.
    directory.push_back({1, static_cast<std::uint32_t>(stream.size())});
    // The document container holds three lists, told apart by instance: 0 for the slides, 1 for
    // the master, 2 for the notes.
    stream += ppt_record(0x03E8,
                         ppt_record(0x0FF0, slide_list, true, 0) + ppt_record(0x0FF0, master_list, true, 1) +
                             ppt_record(0x0FF0, notes_list, true, 2),
                         true);
    directory.push_back({2, static_cast<std::uint32_t>(stream.size())});
    stream += ppt_record(0x03F8, drawing({u"Click to edit Master text styles"}), true);
    for (std::size_t i = 0; i < slides.size(); ++i) {
        directory.push_back({slide_id(i), static_cast<std::uint32_t>(stream.size())});
        stream += slide_container(slides[i], notes_ids[i]);
    }
    // Reset so that the notes containers get the same ids, in the same order, as the notes list
    // assigned above.
    next_notes = static_cast<std::uint32_t>(3 + slides.size());
    for (std::size_t i = 0; i < slides.size(); ++i) {
        if (slides[i].notes.empty()) continue;
        directory.push_back({next_notes++, static_cast<std::uint32_t>(stream.size())});
        std::string atom(8, '\0');
        set32(atom, 0, 256 + static_cast<std::uint32_t>(i));
        // The notes atom names its slide by 256 plus the slide's index, the same value the slide
        // list atom carries.
        stream += ppt_record(0x03F0, ppt_record(0x03F1, atom) + drawing(slides[i].notes), true);
    }
    const std::uint32_t directory_at = static_cast<std::uint32_t>(stream.size());
    stream += persist_directory(directory);
    const std::uint32_t edit_at = static_cast<std::uint32_t>(stream.size());
    stream += user_edit(previous_edit, directory_at);

    // The user record holds edit_at, the offset of the last edit, from which the chain of edits
    // starts.
    std::string user;
    add32(user, 0x14);
    add32(user, 0xE391C05F);
    add32(user, edit_at);
    add16(user, 0);
    add16(user, 0x03F4);
    add16(user, 3);
    add16(user, 0);
    return compound({{u"Current User", bytes_of(ppt_record(0x0FF6, user))},
                     {u"PowerPoint Document", bytes_of(stream)}});
}

std::string wordperfect(const std::string& text, unsigned encryption) {
    // A signature, then bytes 4-7 holding 16 as the text's offset, then four more header bytes,
    // the 16-bit encryption value and a zero. The text follows right at byte 16.
    std::string out = "\xFFWPC";
    out += std::string("\x10\0\0\0\x01\x0A\x00\x01", 8);
    add16(out, encryption);
    add16(out, 0);
    return out + text;
}

std::string wordperfect6(const std::string& text, const std::vector<std::pair<unsigned, std::string>>& summary) {
    // Summary fields: length, tag, two reserved bytes, then the field's name
    // and value in WordPerfect characters (character set 0: ASCII), each
    // ending in 0.
    auto characters = [](const std::string& value) {
        std::string out;
        for (char c : value) add16(out, static_cast<unsigned char>(c));
        add16(out, 0);
        return out;
    };
    std::string packet;
    for (const auto& [tag, value] : summary) {
        std::string field;
        add16(field, tag);
        add16(field, 0);
        field += characters("Field") + characters(value);
        // A field's length includes its own two length bytes. For example, the value "ab" gives 4
        // header bytes, 12 for "Field" and 6 for "ab", which is 22, plus 2 makes 24.
        add16(packet, static_cast<std::uint32_t>(field.size() + 2));
        packet += field;
    }
    // The index begins at 16, right after the header, and is 28 bytes long. The summary packet
    // therefore starts at 44, with the text after the packet.
    constexpr std::uint32_t index_at = 16, packet_at = index_at + 2 * 14;
    const std::uint32_t text_at = packet_at + static_cast<std::uint32_t>(packet.size());
    std::string out = "\xFFWPC";
    add32(out, text_at);
    out += std::string("\x01\x0A\x02\x01", 4);  // product, document file, version 6.1
    add16(out, 0);                                  // not encrypted
    add16(out, index_at);
    // The index header (flags, count of indices with itself, the document's
    // size at byte 20), then the summary packet's index.
    std::string index("\x02\x00", 2);
    add16(index, 2);
    index.resize(14, '\0');
    index += std::string("\x00\x12", 2);  // flags, type: extended document summary
    add16(index, 1);
    add16(index, 0);
    // The packet's index entry gives its size, then its offset, packet_at.
    add32(index, static_cast<std::uint32_t>(packet.size()));
    add32(index, packet_at);
    out += index + packet;
    for (char c : text) out += c == '\n' ? '\xCC' : c == ' ' ? '\x80' : c;  // hard return, soft space
    // Patched only now, once the file's final size is known.
    set32(out, 20, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::string worksheet(unsigned version, const std::vector<std::pair<int, std::string>>& labels, int number) {
    std::string bof;
    add16(bof, version);
    std::string range;
    for (unsigned v : {0u, 0u, 1u, static_cast<unsigned>(labels.size())}) add16(range, v);
    std::string out = biff_record(0x00, bof) + biff_record(0x06, range);
    for (const auto& [row, text] : labels) {
        // Each cell starts with a 0xFF byte and two 16-bit coordinates. Labels use 0 and their
        // row, and the number uses 1 and 0.
        std::string cell(1, '\xFF');
        add16(cell, 0);
        add16(cell, static_cast<std::uint32_t>(row));
        // A label's text follows a ' prefix and ends in a zero byte.
        out += biff_record(0x0F, cell + "'" + text + std::string(1, '\0'));
    }
    std::string cell(1, '\xFF');
    add16(cell, 1);
    add16(cell, 0);
    // Only the low 16 bits of the number are stored, so -1, for example, is written as 0xFFFF.
    add16(cell, static_cast<std::uint32_t>(number) & 0xFFFF);
    return out + biff_record(0x0D, cell) + biff_record(0x01, "");
}

std::string lotus_workbook(unsigned version, const std::vector<WorkSheet>& sheets) {
    std::string bof;
    add16(bof, version);
    bof.append(8, '\0');
    // Byte 10 of the opening record holds the number of the last sheet, one less than the sheet
    // count.
    bof += static_cast<char>(sheets.size() - 1);  // the last sheet's number
    bof.resize(26, '\0');
    std::string out = biff_record(0x00, bof);
    for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet) {
        auto cell = [&](unsigned row, unsigned column) {
            std::string data;
            add16(data, row);
            // A cell address is the 16-bit row, then one byte each for the sheet and the column.
            data += static_cast<char>(sheet);
            data += static_cast<char>(column);
            return data;
        };
        for (const auto& [row, text] : sheets[sheet].labels)
            out += biff_record(0x16, cell(static_cast<unsigned>(row), 0) + "'" + text + std::string(1, '\0'));
        // The number as an 80-bit extended float: mantissa with its leading
        // one, then sign and biased exponent.
        const auto value = static_cast<std::uint64_t>(sheets[sheet].number);
        std::string number = cell(0, 1);
        // The exponent is the position of the highest set bit, and shifting that bit to bit 63
        // gives the explicit leading one. For example, 5 (binary 101) gives exponent 2, mantissa
        // 0xA000000000000000 and exponent field 16385; zero stays all zero.
        int exponent = 63;
        while (value && !(value >> exponent)) --exponent;
        const std::uint64_t mantissa = value ? value << (63 - exponent) : 0;
        add32(number, static_cast<std::uint32_t>(mantissa));
        add32(number, static_cast<std::uint32_t>(mantissa >> 32));
        add16(number, value ? 16383u + static_cast<unsigned>(exponent) : 0);
        out += biff_record(0x17, number);
    }
    return out + biff_record(0x01, "");
}

std::string quattro_notebook(unsigned version, const std::vector<WorkSheet>& sheets) {
    std::string bof;
    add16(bof, version);
    std::string out = biff_record(0x00, bof);
    for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet) {
        // Each sheet is bracketed by two records that carry its one-byte id, with its cells
        // between them.
        const std::string id(1, static_cast<char>(sheet));
        // Here a cell address is the column byte, the sheet id, then the 16-bit row.
        auto cell = [&](unsigned column, unsigned row) {
            std::string data(1, static_cast<char>(column));
            data += id;
            add16(data, row);
            add16(data, 0);  // no style
            return data;
        };
        out += biff_record(0xCA, id);
        for (const auto& [row, text] : sheets[sheet].labels)
            out += biff_record(0x0F, cell(0, static_cast<unsigned>(row)) + "'" + text + std::string(1, '\0'));
        std::string number = cell(1, 0);
        add16(number, static_cast<std::uint32_t>(sheets[sheet].number) & 0xFFFF);
        out += biff_record(0x0D, number) + biff_record(0xCB, id);
    }
    out += biff_record(0x01, "");
    // Only version 0x1007 wraps the records in a compound file stream; other versions are returned
    // as bare records.
    if (version != 0x1007) return out;
    return compound({{u"PerfectOffice_MAIN", bytes_of(out)}});
}

std::string write_document(const std::string& text) {
    // The file is laid out in 128-byte pages: the header page, the text padded to whole pages,
    // then two identical pages. `end` is the text's end offset, so 200 bytes of text give end 328,
    // characters 3 and paragraphs 4.
    const std::uint32_t end = 128 + static_cast<std::uint32_t>(text.size());
    const std::uint32_t characters = (end + 127) / 128, paragraphs = characters + 1;
    std::string header(128, '\0');
    set16(header, 0, 0xBE31);
    set16(header, 4, 0xAB00);
    set32(header, 14, end);
    set16(header, 18, paragraphs);
    // paragraphs + 1 equals the file's page count, so 200 bytes of text give 4 + 1 = 5 pages of
    // 128 bytes.
    for (std::size_t at : {20, 22, 24, 26, 28, 96}) set16(header, at, paragraphs + 1);
    std::string out = header + text;
    out.resize(characters * 128, '\0');
    std::string page(128, '\0');
    // Each trailing page holds the text's start (128) and end, 0xFFFF at byte 8, and 1 in its last
    // byte.
    set32(page, 0, 128);
    set32(page, 4, end);
    set16(page, 8, 0xFFFF);
    page[127] = 1;
    return out + page + page;
}

}  // namespace convkit_testkit
