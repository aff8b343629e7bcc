/*
 * Gathers encoded lines in one string until Flush passes them to the sink.
 */
#include "platform/text/stream_writer.h"

#include "platform/text/encoding.h"

namespace zentro::platform {

void StreamWriter::WriteLine(std::u16string_view text) {
    buffer_ += EncodeUtf8(text);
    buffer_ += "\r\n";
}

void StreamWriter::Flush() {
    if (buffer_.empty()) return;
    // Emptied before the sink runs, so a line written from inside the sink waits for the next
    // Flush.
    const std::string pending = std::move(buffer_);
    buffer_.clear();
    write_({reinterpret_cast<const std::uint8_t*>(pending.data()), pending.size()});
}

}  // namespace zentro::platform
