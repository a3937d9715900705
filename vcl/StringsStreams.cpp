// The stream and file members of TStrings, kept beside the streams they use.

#include "vcl/Streams.h"
#include "vcl/StringList.h"

namespace vcl {

void TStrings::LoadFromStream(TStream* stream) {
    RequireStream(stream);
    // The text is gathered whole before SetText runs, so a read that throws leaves the list as it
    // was, and a CR LF pair split between two 4096-byte blocks still counts as one line end.
    std::string text;
    char buffer[4096];
    for (;;) {
        const std::int64_t n = stream->Read(buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    SetText(text);
}

void TStrings::SaveToStream(TStream* stream) const {
    RequireStream(stream);
    const std::string text = Text();
    stream->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
    // Opening comes first, so when it fails the list keeps its lines.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TStrings::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}

} // namespace vcl
