// list and settings: what the program understood of a slide list and of a settings file.
#include <cstdio>
#include <string>

#include "commands.h"
#include "list_writer.h"
#include "photo_metadata.h"
#include "string_table.h"
#include "picture_files.h"
#include "program_folder.h"
#include "show_settings.h"
#include "slide_list.h"

namespace {
// Messages of the list go to standard error, as one line each.
class ErrorMessages : public MessageBoxHost {
public:
    // The caption, buttons and icon are dropped, and Ok is returned at once, so a list that puts a
    // question never waits for a user.
    MessageAnswer ShowMessage(const std::string& text, const std::string&, MessageButtons, MessageIcon) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return MessageAnswer::Ok;
    }
};

// `text` as a JSON string, after `out`: runs of plain characters are copied whole (a list
// of a million slides is printed in a fraction of a second).
void AppendJson(std::string& out, const std::string& text) {
    // `plain` marks the start of the run not yet copied. For a"b the quote at index 1 copies "a",
    // moves `plain` to 2 and adds the escape, and the append after the loop brings in "b".
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Through unsigned char, bytes from 0x80 up compare above 0x20, so UTF-8 text passes
        // unchanged; as a signed char they would be negative and taken for control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F && c != '"' && c != '\\') continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
        }
    }
    // The tail after the last escape; for text without special characters this one append copies
    // all of it.
    out.append(text, plain, text.size() - plain);
    out += '"';
}
}  // namespace

// list --from FOLDER: the folder as a slide list to edit, with the photos' own captions.
int WriteListFrom(const Args& args) {
    // An unknown order is refused before any folder is read.
    const std::string order = args.Value("--order").value_or("name");
    if (order != "name" && order != "date") throw UsageError{"--order is name or date"};
    std::vector<std::string> names = args.Positional;
    // The value of --from goes ahead of the positional names, so `names` is never empty and
    // names.front() below is valid. The dereference relies on RunList having seen --from.
    names.insert(names.begin(), *args.Value("--from"));
    AlbumOptions options;
    options.Recurse = args.Has("--recursive");
    Slides slides;
    // Items are moved into separately owned objects, because OrderByDate works on a Slides
    // container of pointers.
    for (SlideItem& slide : CollectAlbum(names, options, IsPictureByContent))
        slides.push_back(std::make_unique<SlideItem>(std::move(slide)));
    if (slides.empty()) {
        std::fprintf(stderr, "%s\n", FormatString(110, {AbsolutePath(names.front())}).c_str());
        return 1;
    }
    // Sorting has to precede the loop, which prints entries as it goes. With "name" the order
    // CollectAlbum gave is kept.
    if (order == "date") OrderByDate(slides, ReadTakenAt);
    // Whether dates carry the time follows the user's own settings file, here and in RunList.
    const bool withTime = ReadSettings(SettingsFilePath()).ShowTime != 0;
    int skipped = 0;
    for (const auto& slide : slides) {
        const PhotoCaptions c = ReadPhotoCaptions(slide->Path);
        const std::string title = c.Title.empty() ? TitleFromFileName(slide->Path) : c.Title;
        const std::string entry = FormatListEntry(slide->Path, title, ItalianDate(c.TakenAt, withTime), c.Memo);
        // An empty entry means the slide cannot be written as list lines. It is reported on
        // standard error, so standard output stays a usable list, and the others still go out.
        if (entry.empty()) {
            std::fprintf(stderr, "brisu-render: %s: the path does not fit on a line of a list\n", slide->Path.c_str());
            ++skipped;
            continue;
        }
        std::fputs(entry.c_str(), stdout);
    }
    // Partial success counts as done: 3 slides with 2 skipped give 0, and all 3 skipped give 1.
    // The early return above rules out 0 == 0 for an empty album.
    return skipped == int(slides.size()) ? 1 : 0;
}

// Prints one JSON object per line rather than an array, so a reader can take the slides one at a
// time. With --from the work goes to WriteListFrom, which prints list-file text instead.
int RunList(const Args& args) {
    if (args.Has("--from")) return WriteListFrom(args);
    if (args.Positional.empty()) throw UsageError{"list takes LISTFILE, or folders and pictures"};
    // Declared before `list`, which is given it, so that it is destroyed after it.
    ErrorMessages messages;
    SlideList list(ProgramFolder(), kProgramName, messages);
    AlbumOptions options;
    options.Recurse = args.Has("--recursive");
    if (!list.LoadNamed(args.Positional, options, IsPictureByContent)) return 1;
    const bool withTime = ReadSettings(SettingsFilePath()).ShowTime != 0;
    std::string line;
    for (int i = 0; i < list.ItemCount(); ++i) {
        const SlideItem& listed = list.Item(i);
        // Lives outside the `if` because `item` may refer to it until the line is printed.
        SlideItem fromPhoto;
        // A photo of a folder shows the captions of its own data, as the show shows them.
        if (listed.CaptionsFromPhoto) {
            // The copy keeps the path and other fields; the three captions are then replaced,
            // leaving the list's own item untouched. A photo without a title gets one from its
            // file name, as in WriteListFrom.
            fromPhoto = listed;
            const PhotoCaptions c = ReadPhotoCaptions(listed.Path);
            fromPhoto.Title = c.Title.empty() ? TitleFromFileName(listed.Path) : c.Title;
            fromPhoto.Date = ItalianDate(c.TakenAt, withTime);
            fromPhoto.Memo = c.Memo;
        }
        // Both arms are existing objects, so this binds a reference and copies nothing for slides
        // that carry their own captions.
        const SlideItem& item = listed.CaptionsFromPhoto ? fromPhoto : listed;
        line = "{\"index\":" + std::to_string(i) + ",\"path\":";
        AppendJson(line, item.Path);
        line += ",\"title\":";
        AppendJson(line, item.Title);
        line += ",\"date\":";
        AppendJson(line, item.Date);
        line += ",\"memo\":";
        AppendJson(line, item.Memo);
        line += "}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}

// Prints key=value lines: first the settings as ReadSettings returned them, then the timings
// worked out from them. Without a file name the program's own settings file is read.
int RunSettings(const Args& args) {
    if (args.Positional.size() > 1) throw UsageError{"settings takes at most INIFILE"};
    const std::string path = args.Positional.empty() ? SettingsFilePath() : args.Positional[0];
    const ShowSettings s = ReadSettings(path);
    ShowTimings timings;
    // DeriveTimings needs somewhere to put this; it is not printed.
    bool paused = false;
    DeriveTimings(s, timings, paused);
    // BGColor holds red in the low byte, then green, then blue. Red 10, green 20 and blue 200 make
    // 0x00C8140A, which is split back into the three numbers here and printed whole below.
    const std::pair<const char*, long> numbers[] = {
        {"PlaySpeed", s.PlaySpeed},           {"ViewSize", s.ViewSize},
        {"ShowControlBar", s.ShowControlBar}, {"RepeatMode", s.RepeatMode},
        {"WannaShowTitle", s.WannaShowTitle}, {"WannaShowDate", s.WannaShowDate},
        {"WannaShowMemo", s.WannaShowMemo},   {"BGColorR", long(s.BGColor & 0xFF)},
        {"BGColorG", long((s.BGColor >> 8) & 0xFF)}, {"BGColorB", long((s.BGColor >> 16) & 0xFF)},
    };
    for (const auto& [key, value] : numbers) std::printf("%s=%ld\n", key, value);
    std::printf("BGColor=0x%08X\n", unsigned(s.BGColor));
    std::printf("ClipPath=%s\nSoundPath=%s\n", s.ClipPath.c_str(), s.SoundPath.c_str());
    // A second table, so that the two text settings keep their place between the numbers. The
    // entries from Interval on come from DeriveTimings, not directly from the settings.
    const std::pair<const char*, long> rest[] = {
        {"WannaRepeatSound", s.WannaRepeatSound}, {"EffectSpeed", s.EffectSpeed}, {"InEffect", s.InEffect},
        {"InDirection", s.InDirection},           {"OutEffect", s.OutEffect},     {"OutDirection", s.OutDirection},
        {"Motion", s.Motion},
        {"Interval", timings.Interval},           {"AutoAdvance", timings.AutoAdvance ? 1 : 0},
        {"InSteps", timings.InSteps},             {"OutSteps", timings.OutSteps},
    };
    for (const auto& [key, value] : rest) std::printf("%s=%ld\n", key, value);
    return 0;
}
