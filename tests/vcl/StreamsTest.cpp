// Streams: files and descriptors, memory and string streams, resources and
// the adapter.

#include "vcl/Streams.h"
#include "tests/vcl/ErrorText.h"
#include "vcl/StringList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vcl {
namespace {

using test::ErrorText;

// A file name in a fresh temporary folder, removed with the fixture.
class TempDir {
public:
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
    // rather than a pointer to a literal.
    TempDir() {
        char pattern[] = "/tmp/vcl-streams-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    // The tests declare their folder before any stream, so it is destroyed last and the files in
    // it are closed by then. The quotes keep the path a single word for the shell.
    ~TempDir() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    // Only builds the path and creates nothing, which lets tests ask for names that don't exist or
    // that lie in missing subfolders.
    std::string File(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Returns the whole content wherever the position was. ReadBuffer raises on a short read, so a
// wrong Size can't pass as truncated text. The position is left at the end, and callers that go on
// reading must move it first.
std::string ReadAll(TStream& s) {
    s.SetPosition(0);
    std::string out(static_cast<std::size_t>(s.Size()), '\0');
    s.ReadBuffer(out.data(), static_cast<std::int64_t>(out.size()));
    return out;
}

TEST(Stream, AbstractMembersRaise) {
    TStream s;
    // Lambdas without captures convert to plain function pointers, so one table can hold them.
    // Each runs in its own ErrorText call, because the first exception would otherwise skip the
    // remaining members.
    for (auto f : std::vector<void (*)(TStream&)>{
             [](TStream& t) {
                 char c;
                 t.Read(&c, 1);
             },
             [](TStream& t) { t.Write("x", 1); },
             [](TStream& t) { t.Position(); },
             [](TStream& t) { t.Size(); },
         })
        EXPECT_EQ(ErrorText<EAbstractError>([&] { f(s); }), "Abstract Error");
}

TEST(FileStream, CreateWriteReopenAndRead) {
    TempDir dir;
    const std::string name = dir.File("data.bin");
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("hello world", 11);
        EXPECT_EQ(f.Size(), 11);
        // The write left the position at 11. Cutting the file to 5 bytes has to bring the position
        // down to 5 as well, and leaves "hello" for the reopened stream.
        f.SetSize(5);
        EXPECT_EQ(f.Position(), 5);
        EXPECT_EQ(f.FileName(), name);
    }
    TFileStream f(name, fmOpenRead);
    EXPECT_EQ(ReadAll(f), "hello");
    // Reading past the end returns what is there; ReadBuffer insists.
    f.SetPosition(3);
    char buf[8];
    EXPECT_EQ(f.Read(buf, 8), 2);
    // The short read above consumed the last two bytes, so the position goes back to 3 to give
    // ReadBuffer the same case: 8 bytes wanted, 2 left.
    f.SetPosition(3);
    EXPECT_EQ(ErrorText<EReadError>([&] { f.ReadBuffer(buf, 8); }), "Stream read error");
    // A read-only file refuses writes with the system's reason.
    EXPECT_EQ(ErrorText<EWriteError>([&] { f.Write("x", 1); }),
              "Stream write error: Bad file descriptor");
}

TEST(FileStream, OpenAndCreateErrorsNameTheFileAndTheReason) {
    TempDir dir;
    const std::string missing = dir.File("missing.txt");
    EXPECT_EQ(ErrorText<EFOpenError>([&] { TFileStream f(missing, fmOpenRead); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    // Creating a file doesn't create its parent folders, so this fails with the same system reason
    // as opening a missing file.
    const std::string bad = dir.File("no/such/dir.txt");
    EXPECT_EQ(ErrorText<EFCreateError>([&] { TFileStream f(bad, fmCreate); }),
              "Cannot create file \"" + bad + "\". No such file or directory");
    // Both are stream errors to a caller that catches broadly.
    EXPECT_EQ(
        ErrorText<EStreamError>([&] { TFileStream f(missing, fmOpenReadWrite); }).substr(0, 16),
        "Cannot open file");
}

TEST(FileStream, ShareModesLockOutOtherOpeners) {
    TempDir dir;
    const std::string name = dir.File("shared.txt");
    { TFileStream create(name, fmCreate); }
    // The second open is tried while the first stream is still alive; opens tells whether it must
    // succeed.
    struct Case {
        std::uint16_t first, second;
        bool opens;
    };
    // Two deny-write opens can coexist, while an exclusive one conflicts with either kind. A
    // deny-none stream holds nothing back, so even an exclusive open succeeds after it. Both opens
    // happen in one process, so the lock has to work between streams and not just between
    // processes.
    for (const Case& c : std::vector<Case>{
             {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyWrite, false},
             {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
             {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareExclusive, false},
             {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareExclusive, true},
             {fmCreate | fmShareExclusive, fmOpenRead | fmShareDenyRead, false},
         }) {
        TFileStream first(name, c.first);
        const std::string err = ErrorText<EFOpenError>([&] { TFileStream second(name, c.second); });
        EXPECT_EQ(err == "no error", c.opens) << c.first << " then " << c.second << ": " << err;
    }
    // The lock goes with the stream.
    { TFileStream again(name, fmOpenRead | fmShareExclusive); }
}

TEST(HandleStream, UsesTheDescriptorAndLeavesItOpen) {
    TempDir dir;
    const int fd = ::open(dir.File("h.txt").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    {
        THandleStream h(fd);
        EXPECT_EQ(h.Handle(), fd);
        h.WriteBuffer("abc", 3);
        EXPECT_EQ(ReadAll(h), "abc");
    }
    // lseek returns -1 on a closed descriptor, so getting the length 3 proves that destroying the
    // stream left it open.
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), 3); // still open
    ::close(fd);
}

TEST(MemoryStream, WriteSeekReadAndGrowWithZeros) {
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    // Offsets from the end are added to the size: 6 - 2 = 4.
    EXPECT_EQ(m.Seek(-2, TSeekOrigin::soEnd), 4);
    char two[2];
    m.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "ef");
    // The read ended at 6, so this moves to 8. Writing "Z" there makes the size 9, with bytes 6
    // and 7 zero.
    m.Seek(2, TSeekOrigin::soCurrent); // beyond the end: a later write fills the gap
    m.WriteBuffer("Z", 1);
    // The explicit length is needed because a string built from the bare literal would stop at the
    // first zero byte.
    EXPECT_EQ(ReadAll(m), std::string("abcdef\0\0Z", 9));
    m.SetSize(3);
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(ReadAll(m), "abc");
    EXPECT_EQ(ErrorText<EStreamError>([&] { m.Seek(-1, TSeekOrigin::soBeginning); }),
              "Invalid stream position");
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Memory(), nullptr);
}

TEST(MemoryStream, CopiesFilesAndStreams) {
    TempDir dir;
    TStringStream text("line one\nline two\n");
    TMemoryStream m;
    m.LoadFromStream(&text);
    EXPECT_EQ(ReadAll(m), "line one\nline two\n");
    // ReadAll left the position at the end, yet the file must receive all the bytes: saving
    // doesn't start from the current position.
    m.SaveToFile(dir.File("copy.txt"));
    TMemoryStream back;
    back.LoadFromFile(dir.File("copy.txt"));
    EXPECT_EQ(ReadAll(back), "line one\nline two\n");
    // CopyFrom with 0 takes the whole source; with a count, from its position.
    TMemoryStream part;
    // Offset 5 is the start of "one". The counted copy takes those 3 bytes, then the zero count
    // rewinds the source and appends all 18, giving 21.
    text.SetPosition(5);
    EXPECT_EQ(part.CopyFrom(&text, 3), 3);
    EXPECT_EQ(part.CopyFrom(&text, 0), 18);
    EXPECT_EQ(ReadAll(part), "oneline one\nline two\n");
    EXPECT_EQ(ErrorText<EReadError>([&] {
                  // Only 8 of the 18 bytes follow offset 10. A counted copy that can't be
                  // completed raises instead of returning a smaller number.
                  text.SetPosition(10);
                  part.CopyFrom(&text, 100);
              }),
              "Stream read error");
    EXPECT_EQ(ErrorText<EArgumentException>([&] { part.CopyFrom(nullptr, 1); }),
              "Source must not be nil");
}

TEST(Strings, LoadAndSaveThroughStreamsAndFiles) {
    TempDir dir;
    TStringList lines;
    // Mixed line ends and an unterminated last line are accepted; saving ends every line with CR
    // LF.
    lines.SetText("a\nb\r\nc");
    TStringStream out;
    lines.SaveToStream(&out);
    EXPECT_EQ(out.DataString(), "a\r\nb\r\nc\r\n");
    lines.SaveToFile(dir.File("lines.txt"));
    TStringList back;
    back.LoadFromFile(dir.File("lines.txt"));
    EXPECT_EQ(back.Text(), lines.Text());
    TStringStream rest("skip\nx\ny");
    // Skips the 5 bytes of "skip" and its line feed. Loading replaces the lines already in the
    // list.
    rest.SetPosition(5); // from the position on
    back.LoadFromStream(&rest);
    EXPECT_EQ(back.Text(), "x\r\ny\r\n");
    EXPECT_EQ(ErrorText<EFOpenError>([&] { back.LoadFromFile(dir.File("none")); }).substr(0, 16),
              "Cannot open file");
    EXPECT_EQ(ErrorText<EArgumentException>([&] { back.SaveToStream(nullptr); }),
              "Stream must not be nil");
}

TEST(CustomMemoryStream, ReadsNothingAndCannotWrite) {
    TCustomMemoryStream m;
    char c;
    EXPECT_EQ(m.Read(&c, 1), 0);
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(ErrorText<EAbstractError>([&] { m.Write("x", 1); }), "Abstract Error");
}

TEST(StringStream, OverwritesExtendsAndClampsPositions) {
    TStringStream s("hello");
    EXPECT_EQ(s.ReadString(2), "he");
    // Writing starts at 2, where the read stopped: three bytes replace "llo" and two extend the
    // text to 7.
    s.WriteString("LLO!!");
    EXPECT_EQ(s.DataString(), "heLLO!!");
    // Seeks outside the text are pulled to its nearest end, 7 or 0, whereas TMemoryStream raises
    // for a negative position.
    EXPECT_EQ(s.Seek(100, TSeekOrigin::soBeginning), 7);
    EXPECT_EQ(s.Seek(-100, TSeekOrigin::soCurrent), 0);
    EXPECT_EQ(s.ReadString(100), "heLLO!!");
    s.SetSize(2);
    EXPECT_EQ(s.DataString(), "he");
    EXPECT_EQ(s.Position(), 2);
    // Bytes that are not text survive.
    TStringStream bin(std::string("\0\xff\x80", 3));
    EXPECT_EQ(bin.ReadString(3), std::string("\0\xff\x80", 3));
}

// Resource streams point straight at this array, so it needs static storage that outlives them.
const std::uint8_t kLogo[] = {'P', 'N', 'G', 0, 1};
TResourceRegistration kLogoRegistration("Logo", kLogo);

TEST(ResourceStream, ReadsRegisteredBlocksByNameOrIdentifier) {
    // Registered as "Logo" and found as "LOGO": names are matched without regard to case, and so
    // are types further down.
    TResourceStream byName(HInstance, "LOGO");
    EXPECT_EQ(ReadAll(byName), std::string("PNG\0\1", 5));
    EXPECT_EQ(byName.Memory(), kLogo); // no copy
    EXPECT_EQ(ErrorText<EStreamError>([&] { byName.Write("x", 1); }),
              "Can't write to a read-only resource stream");

    const std::uint8_t text[] = {'h', 'i'};
    RegisterResource(7, text, "TEXT");
    TResourceStream byId(HInstance, 7, "text");
    EXPECT_EQ(ReadAll(byId), "hi");
    // The type is part of the key, so number 7 registered under "TEXT" isn't found under "RCDATA".
    EXPECT_EQ(ErrorText<EResNotFound>([] { TResourceStream s(HInstance, 7, "RCDATA"); }),
              "Resource #7 not found");
    // A numeric identifier can also be written as "#" and the number. The entry is removed here
    // because its block is an array local to this test.
    UnregisterResource("#7", "TEXT");
    EXPECT_EQ(ErrorText<EResNotFound>([] { TResourceStream s(HInstance, "Nothing"); }),
              "Resource Nothing not found");
}

TEST(StreamAdapter, ForwardsCountsReferencesAndSeesAFreedStream) {
    auto* stream = new TMemoryStream;
    auto* adapter = new TStreamAdapter(stream);
    // The count must reach 1 here so that the single _Release at the end brings it to 0 and
    // deletes the adapter.
    adapter->_AddRef();
    EXPECT_EQ(adapter->RefCount(), 1);
    EXPECT_EQ(adapter->Write("abc", 3), 3);
    EXPECT_EQ(adapter->Stat(), 3);
    // Writing left the position at 3, and without this rewind CopyTo would find nothing to copy.
    // It accepts a short source, returning 3 of the 10 bytes asked for.
    adapter->Seek(0, TSeekOrigin::soBeginning);
    TStringStream copy;
    EXPECT_EQ(adapter->CopyTo(&copy, 10), 3);
    EXPECT_EQ(copy.DataString(), "abc");
    delete stream; // freed by someone else: the adapter no longer reaches it
    EXPECT_EQ(adapter->Stream(), nullptr);
    EXPECT_EQ(ErrorText<EStreamError>([&] { adapter->Stat(); }), "Stream has been freed");
    EXPECT_EQ(adapter->_Release(), 0); // frees the adapter

    // An owning adapter frees its stream with itself.
    auto* owned = new TStringStream("x");
    // The guard has to be attached while the stream is alive; afterwards it can tell that the
    // object is gone without touching the dangling pointer.
    TObjectGuard guard(owned);
    delete new TStreamAdapter(owned, TStreamOwnership::soOwned);
    EXPECT_FALSE(guard.Alive());

    EXPECT_EQ(ErrorText<EArgumentException>([] { TStreamAdapter a(nullptr); }),
              "Stream must not be nil");
}

} // namespace
} // namespace vcl
