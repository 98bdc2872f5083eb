// Playlist files, music folders and the order of their tracks.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "natural_order.h"
#include "playlist_file.h"
#include "sound_source.h"
#include "temp_folder_test.h"
#include "track_order.h"

namespace {
using Paths = std::vector<std::string>;

// Binary mode keeps the bytes as given, which the CR LF and byte-order-mark texts rely on. The
// stream is a temporary, so the file is flushed and closed by the end of the statement and can be
// read straight afterwards.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Parsing works on text alone, so none of these tracks has to exist. The folder is simply put in
// front of a relative entry: "../z.wav" becomes "/m/../z.wav", with no folding of the "..", while
// an entry starting with a slash stays as it is.
TEST(PlaylistTest, M3uEntriesInOrder) {
    struct Case {
        const char* Name;
        const char* Text;
        Paths Expected;
    };
    // The expected text is UTF-8 whatever the input: the single Windows-1252 byte E8 is U+00E8 and
    // comes out as C3 A8, and a line that is already UTF-8 must not be converted a second time. A
    // hex escape in a C++ literal swallows every hex digit after it, so a new row needs a
    // character such as '.' or '#' right behind the escape.
    const Case cases[] = {
        {"plain", "a.mp3\nb.wav\n", {"/m/a.mp3", "/m/b.wav"}},
        {"extended, comments and blank lines",
         "#EXTM3U\n#EXTINF:123,Artista - Titolo\nuno.ogg\n\n   \n# a comment\n#EXT-X-UNKNOWN:1\ndue.flac\n",
         {"/m/uno.ogg", "/m/due.flac"}},
        {"CR LF, a byte-order mark and blanks around", "\xEF\xBB\xBF#EXTM3U\r\n  a.mp3 \r\nb.mp3\r\n", {"/m/a.mp3", "/m/b.mp3"}},
        {"no line end at the end", "a.mp3", {"/m/a.mp3"}},
        {"absolute and relative", "/music/x.wav\nsub/y.wav\n../z.wav\n", {"/music/x.wav", "/m/sub/y.wav", "/m/../z.wav"}},
        {"written on Windows", "dischi\\uno\\01.mp3\r\n", {"/m/dischi/uno/01.mp3"}},
        {"file URLs", "file:///music/a%20b.mp3\nfile://localhost/music/c.mp3\nFILE:///d.mp3\n",
         {"/music/a b.mp3", "/music/c.mp3", "/d.mp3"}},
        {"streams and broken URLs are left out", "http://radio.example/stream\nfile://host/x.mp3\nfile:///bad%2\nfile:///nul%00.mp3\nok.mp3\n",
         {"/m/ok.mp3"}},
        {"Windows-1252 line", "caff\xE8.mp3\n", {"/m/caff\xC3\xA8.mp3"}},
        {"UTF-8 line", "caff\xC3\xA8.mp3\n", {"/m/caff\xC3\xA8.mp3"}},
        {"only comments", "#EXTM3U\n#EXTINF:1,x\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePlaylist(c.Text, PlaylistFormat::M3u, "/m/"), c.Expected) << c.Name;
}

// Entries are ordered by the value of the number in their key, so File10 follows File2 although it
// sorts before it as text. Gaps are allowed, as File4 alone still gives one track, and most rows
// do without NumberOfEntries.
TEST(PlaylistTest, PlsEntriesByNumber) {
    struct Case {
        const char* Name;
        const char* Text;
        Paths Expected;
    };
    const Case cases[] = {
        {"the usual form",
         "[playlist]\nFile1=a.mp3\nTitle1=A\nLength1=100\nFile2=/x/b.ogg\nNumberOfEntries=2\nVersion=2\n",
         {"/m/a.mp3", "/x/b.ogg"}},
        {"numbers decide, not lines", "[playlist]\nFile10=c.mp3\nFile2=b.mp3\nFile1=a.mp3\n", {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}},
        {"keys and section in any case, blanks around", "[PlayList]\r\n file1 = a.mp3 \r\nFILE2=b.mp3\r\n", {"/m/a.mp3", "/m/b.mp3"}},
        {"other sections and bad keys ignored",
         "File1=before.mp3\n[other]\nFile1=other.mp3\n[playlist]\nFileX=x.mp3\nFile=y.mp3\nFile3\n; note\nFile4=d.mp3\n",
         {"/m/d.mp3"}},
        {"a number given twice keeps the last", "[playlist]\nFile1=a.mp3\nFile1=b.mp3\n", {"/m/b.mp3"}},
        {"streams left out", "[playlist]\nFile1=http://radio.example:8000/\nFile2=a.mp3\n", {"/m/a.mp3"}},
        {"no section", "File1=a.mp3\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePlaylist(c.Text, PlaylistFormat::Pls, "/m/"), c.Expected) << c.Name;
}

TEST(PlaylistTest, FormatByEnding) {
    struct Case {
        const char* Path;
        bool Known;
        PlaylistFormat Format;
    };
    // Only the ending counts, in any case: "a.m3u.txt" ends in something else, and "m3u" has no
    // dot. Rows that are not known leave Format out, so it has no meaning there and is not
    // compared below.
    for (const Case& c : {Case{"a.m3u", true, PlaylistFormat::M3u}, Case{"A.M3U8", true, PlaylistFormat::M3u},
                          Case{"/x/b.Pls", true, PlaylistFormat::Pls}, Case{"a.m3u.txt", false},
                          Case{"m3u", false}, Case{"a.wav", false}, Case{"", false}}) {
        PlaylistFormat format = PlaylistFormat::M3u;
        EXPECT_EQ(PlaylistFormatOf(c.Path, format), c.Known) << c.Path;
        if (c.Known) EXPECT_EQ(format, c.Format) << c.Path;
    }
}

TEST(PlaylistTest, NaturalOrderOfNames) {
    struct Case {
        const char* A;
        const char* B;
        bool Less;
    };
    // Runs of digits compare by value, so "x9y" comes before "x10" because 9 < 10 settles it
    // before the "y" is reached. The 20-digit pair is beyond 64 bits (at most
    // 18446744073709551615), so the value cannot be held in a plain integer. Pairs given both ways
    // round, and "abc" against itself, check the strict ordering that std::sort demands.
    const Case cases[] = {
        {"2.mp3", "10.mp3", true},       {"10.mp3", "2.mp3", false},         {"track2", "track10", true},
        {"a", "B", true},                {"B", "a", false},                  {"01.mp3", "1.mp3", true},  // equal values: bytes decide
        {"1.mp3", "01.mp3", false},      {"x9y", "x10", true},               {"abc", "abcd", true},
        {"abc", "abc", false},           {"99999999999999999999", "100000000000000000000", true},
        {"Disco 1 - 9", "Disco 1 - 10", true}, {"", "a", true},            {"a", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NaturalLess(c.A, c.B), c.Less) << c.A << " < " << c.B;
}

TEST(PlaylistTest, ShuffleKeepsEveryTrackOnceAndRepeatsForASeed) {
    const Paths tracks = {"a", "b", "c", "d", "e", "f", "g", "h"};
    const Paths first = ShuffledTracks(tracks, 42);
    Paths sorted = first;
    // The input is already in sorted order, so sorting the shuffled copy must give it back
    // exactly; a lost or doubled track would show as a difference.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, tracks);
    EXPECT_EQ(ShuffledTracks(tracks, 42), first);
    int differing = 0;
    // Each comparison adds 0 or 1. One seed of the ten may leave the order as it was, since that
    // is a valid shuffle too, one of 8! = 40320 orders.
    for (uint64_t seed = 1; seed <= 10; ++seed) differing += ShuffledTracks(tracks, seed) != tracks;
    EXPECT_GE(differing, 9);
    EXPECT_EQ(ShuffledTracks({}, 7), Paths{});
    EXPECT_EQ(ShuffledTracks({"x"}, 7), Paths{"x"});
}

using SoundSourceTest = TempFolderTest;

TEST_F(SoundSourceTest, KindsOfSoundPath) {
    mkdir((dir + "musica").c_str(), 0700);
    Write(dir + "lista.m3u", "a.wav\n");
    struct Case {
        std::string Path;
        SoundSource Kind;
    };
    // A playlist is known by its ending even when the file is missing, whereas a folder has to
    // exist: "missing" counts as a single file.
    for (const Case& c : {Case{"", SoundSource::None}, Case{dir + "musica", SoundSource::Folder},
                          Case{dir + "musica/", SoundSource::Folder}, Case{dir + "lista.m3u", SoundSource::Playlist},
                          Case{dir + "missing.pls", SoundSource::Playlist}, Case{dir + "a.wav", SoundSource::SingleFile},
                          Case{dir + "missing", SoundSource::SingleFile}})
        EXPECT_EQ(SoundSourceOf(c.Path), c.Kind) << c.Path;
}

TEST_F(SoundSourceTest, FolderTracksInNaturalOrder) {
    const std::string music = dir + "musica";
    mkdir(music.c_str(), 0700);
    for (const char* name : {"10 fine.mp3", "2 mezzo.WAV", "1 inizio.ogg", "note.txt", "copertina.jpg", "canto.mid",
                             "lista.m3u", "Brano 3.flac"})
        Write(music + "/" + name, "x");
    mkdir((music + "/sotto.mp3").c_str(), 0700);  // a folder named like a track
    symlink((music + "/1 inizio.ogg").c_str(), (music + "/link.opus").c_str());
    // Six of the ten entries remain: the text, the picture, the playlist and the subfolder drop
    // out, while the link to a regular file stays under its own name. 2 comes before 10 by value.
    const Paths expected = {music + "/1 inizio.ogg", music + "/2 mezzo.WAV", music + "/10 fine.mp3",
                            music + "/Brano 3.flac", music + "/canto.mid", music + "/link.opus"};
    EXPECT_EQ(SoundTracks(music), expected);
    // A slash at the end of the folder must not be doubled in the track paths.
    EXPECT_EQ(SoundTracks(music + "/"), expected);
    mkdir((dir + "vuota").c_str(), 0700);
    EXPECT_EQ(SoundTracks(dir + "vuota"), Paths{});
}

TEST_F(SoundSourceTest, PlaylistTracksThatExist) {
    mkdir((dir + "cd").c_str(), 0700);
    for (const char* name : {"uno.wav", "due.wav", "cd/tre.mp3", "note.txt"}) Write(dir + name, "x");
    mkdir((dir + "cartella.mp3").c_str(), 0700);
    // One entry for each reason to be dropped: no such file, an ending that is not a sound's, and
    // a folder with a sound's ending.
    Write(dir + "lista.m3u8", "#EXTM3U\nuno.wav\nmanca.wav\ncd/tre.mp3\nnote.txt\ncartella.mp3\n" + dir + "due.wav\n");
    // The playlist's own order is kept; sorting by name would put due.wav before uno.wav.
    EXPECT_EQ(SoundTracks(dir + "lista.m3u8"), (Paths{dir + "uno.wav", dir + "cd/tre.mp3", dir + "due.wav"}));
    // Relative to the playlist's folder, not to the working folder.
    Write(dir + "cd/lista.pls", "[playlist]\nFile1=tre.mp3\nFile2=../uno.wav\nFile3=manca.mp3\n");
    EXPECT_EQ(SoundTracks(dir + "cd/lista.pls"), (Paths{dir + "cd/tre.mp3", dir + "cd/../uno.wav"}));
    EXPECT_EQ(SoundTracks(dir + "manca.m3u"), Paths{});
    // Only a regular file is read: a FIFO named like a playlist does not stall the show.
    ASSERT_EQ(mkfifo((dir + "fifo.m3u").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // plain open would hang this test instead of failing it.
    EXPECT_EQ(SoundTracks(dir + "fifo.m3u"), Paths{});
    EXPECT_EQ(SoundTracks(dir + "uno.wav"), Paths{});  // one file is not a list
}
}  // namespace
