// One fuzz input through one of the kit's readers. Shared by the libFuzzer
// targets (run.sh) and the regression test that replays the inputs kept
// under seeds/ and regressions/. Every entry checks what the kit promises of
// its text (docs/convkit.md, "Text delivered") and aborts when a promise is
// broken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace convkitfuzz {

// Sets up what the readers need once per process (GMime, the kit).
void setup();

// The HTML converter over the bytes as a document.
void html_one(const std::uint8_t* data, std::size_t size);

void rtf_one(const std::uint8_t* data, std::size_t size);

// A zip archive: converted as the office format it is identified as, or
// listed as a plain archive.
void zip_one(const std::uint8_t* data, std::size_t size);

// A compound file: converted as the Word, Excel or PowerPoint document it
// is identified as, or by one of those readers.
void office_one(const std::uint8_t* data, std::size_t size);

// A WordPerfect, Works, Write, Lotus 1-2-3 or Quattro Pro file through
// libwpd or libwps, as identified, or by one of them.
void revenge_one(const std::uint8_t* data, std::size_t size);

// An e-mail message, or an mbox file when it is identified as one.
void mail_one(const std::uint8_t* data, std::size_t size);

// The text decoder: the plain-text converter (encoding sniffed), then the
// bytes decoded, to the sink and to UTF-8, in an encoding of a fixed table
// chosen by the first byte, and the encoding of the first line read as a
// charset label.
void text_one(const std::uint8_t* data, std::size_t size);

// A whole document through the kit's calls, as the worker makes them:
// identification (with libmagic), conversion, reads in pieces whose size
// the first byte chooses.
void document_one(const std::uint8_t* data, std::size_t size);

}  // namespace convkitfuzz
