/*
 * Loads an album and moves the playback position through it. LoadNamed hands over to LoadList or
 * LoadAlbum, which fill Items and set LastIndex, -1 for an empty album. StartShow needs the window
 * made by CreateShowWindow; after it, Advance moves CurrentIndex and, when it jumps instead of
 * stepping, has the window load the target through LoadAt. RemoveNext takes out slides after the
 * current one and lowers LastIndex by as many, so CurrentIndex keeps its slide.
 */
#include "slide_list.h"

#include <sys/stat.h>

#include <algorithm>

#include "list_file.h"
#include "string_table.h"

namespace {
// stat follows links, so a link to a device counts too. A path that does not exist gives false,
// and LoadNamed then leaves it to LoadAlbum unless it has the ending of a list.
bool IsSpecialFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode);
}
}  // namespace

SlideList::SlideList(std::string programFolder, std::string programName, MessageBoxHost& messages)
    : ProgramFolder(std::move(programFolder)), ProgramName(std::move(programName)), Messages(messages) {}

bool SlideList::LoadList(const std::string& path) {
    const std::string file = path.empty() ? DefaultListPath() : path;
    // Read before Items is cleared, so a file that cannot be read leaves the former slides in
    // place.
    const auto text = ReadListText(file);
    if (!text) {
        Messages.ShowMessage(FormatString(109, {file}), ProgramName, MessageButtons::Ok, MessageIcon::None);
        return false;
    }
    Items.clear();
    ParseListInto(*text, Items);
    LastIndex = int32_t(Items.size()) - 1;
    if (LastIndex < 0) {
        Messages.ShowMessage(FormatString(110, {file}), ProgramName, MessageButtons::Ok, MessageIcon::None);
        return false;
    }
    return true;
}

bool SlideList::LoadAlbum(const std::vector<std::string>& arguments, const AlbumOptions& options,
                          const PictureProbe& probe) {
    std::vector<SlideItem> slides = CollectAlbum(arguments, options, probe);
    Items.clear();
    for (SlideItem& slide : slides) Items.push_back(std::make_unique<SlideItem>(std::move(slide)));
    LastIndex = int32_t(Items.size()) - 1;
    if (LastIndex < 0) {
        const std::string name = arguments.empty() ? std::string() : AbsolutePath(arguments.front());
        Messages.ShowMessage(FormatString(110, {name}), ProgramName, MessageButtons::Ok, MessageIcon::None);
        return false;
    }
    return true;
}

bool SlideList::LoadNamed(const std::vector<std::string>& names, const AlbumOptions& options,
                          const PictureProbe& probe) {
    if (names.empty()) return LoadList("");
    // One name that is neither a folder nor a regular file (a device, a FIFO) can only be
    // meant as the list, one that cannot be read: message 109, as for /lst:.
    if (names.size() == 1 && (IsListFile(names[0], probe) || IsSpecialFile(names[0]))) return LoadList(names[0]);
    return LoadAlbum(names, options, probe);
}

void SlideList::NewPass() {
    // When Advance wraps round, CurrentIndex is already one past the end: with 5 slides it is 5,
    // so Items.back(), slide 4, is the one to keep from coming first.
    if (!Shuffle || Items.empty()) return;
    // The slide on the screen is the last one of the pass that ends.
    const SlideItem* last = CurrentIndex >= 0 && CurrentIndex < ItemCount() ? Items[size_t(CurrentIndex)].get()
                                                                           : Items.back().get();
    ShufflePass(Items, Random, last);
}

bool SlideList::CreateShowWindow(const ShowWindowFactory& factory) {
    Window = factory ? factory(*this, ProgramFolder, ProgramName) : nullptr;
    return Window != nullptr;
}

bool SlideList::StartShow() {
    // The order must be settled before LoadNext picks a picture from it.
    if (Shuffle) ShufflePass(Items, Random, nullptr);
    if (!Window || !Window->LoadNext()) {
        Messages.ShowMessage(LoadString(111), ProgramName, MessageButtons::Ok, MessageIcon::None);
        return false;
    }
    Window->MakeVisible();
    Window->Step(true);
    return true;
}

bool SlideList::Advance() {
    if (MarkedOnly) {
        const int i = NextMarked();
        if (i < 0) return false;
        LoadAt(i);
        return true;
    }
    if (++CurrentIndex <= LastIndex) return true;
    switch (RepeatMode) {
        case 0:
            // Takes back the step past the end, so the last slide stays current and a further call
            // ends here again.
            CurrentIndex = LastIndex;
            return false;
        case 1:
            NewPass();
            LoadAt(0);
            return true;
        case 2: {
            // The whole album has played; the marked slides follow, searched from index 0.
            // MarkedOnly stays set, so later calls take the branch at the top, which does not wrap
            // round.
            CurrentIndex = -1;
            MarkedOnly = true;
            const int i = NextMarked();
            if (i >= 0) {
                LoadAt(i);
                return true;
            }
            CurrentIndex = LastIndex;
            return false;
        }
        default:
            return true;
    }
}

void SlideList::LoadAt(int index) {
    // LoadNext takes the slide after the current one, so the index stands one before the target
    // during the call: for LoadAt(0) it is -1, then 0.
    CurrentIndex = index - 1;
    if (Window) Window->LoadNext();
    CurrentIndex = index;
}

int SlideList::NextMarked() const {
    for (int i = CurrentIndex + 1; i <= LastIndex; ++i)
        if (i >= 0 && Items[size_t(i)]->Marked) return i;
    return -1;
}

int SlideList::PrevMarked() const {
    for (int i = std::min(CurrentIndex, LastIndex + 1) - 1; i >= 0; --i)
        if (Items[size_t(i)]->Marked) return i;
    return -1;
}

bool SlideList::AnyMarked() const {
    for (const auto& item : Items)
        if (item->Marked) return true;
    return false;
}

std::optional<std::string> SlideList::NextPath() const {
    if (CurrentIndex < LastIndex && CurrentIndex + 1 >= 0) return Items[size_t(CurrentIndex + 1)]->Path;
    return std::nullopt;
}

bool SlideList::RemoveNext() { return RemoveNext(1) == 1; }

int SlideList::RemoveNext(int count) { return RemoveNext(count, nullptr); }

int SlideList::RemoveNext(int count, const std::function<bool(const SlideItem&)>& alsoRemove) {
    const int next = CurrentIndex + 1;
    if ((count <= 0 && !alsoRemove) || LastIndex <= 0 || next < 0 || next > LastIndex) return 0;
    // Never the last remaining slide.
    const int most = std::min(LastIndex - next + 1, LastIndex);
    // With 10 slides and next = 0, most is min(10, 9) = 9 and one slide stays; with next = 7 it is
    // min(3, 9) = 3, the rest of the list. The first count slides go without alsoRemove being
    // asked.
    int removed = std::clamp(count, 0, most);
    if (alsoRemove) {
        // Each slide is looked at and freed while it is at hand; those a few steps ahead
        // are fetched meanwhile (the slides of a long list are far out of the cache).
        constexpr int kAhead = 8;
        for (; removed < most; ++removed) {
            const int at = next + removed;
            // The slide object is fetched 16 steps ahead, so that reading its Path pointer 8 steps
            // later need not wait for memory.
            if (at + 2 * kAhead <= LastIndex) __builtin_prefetch(Items[size_t(at + 2 * kAhead)].get());
            if (at + kAhead <= LastIndex) __builtin_prefetch(Items[size_t(at + kAhead)]->Path.data());
            if (!alsoRemove(*Items[size_t(at)])) break;
            // Freed slots stay null until the erase below, so alsoRemove must not look into the
            // list.
            Items[size_t(at)].reset();
        }
    }
    Items.erase(Items.begin() + next, Items.begin() + next + removed);
    LastIndex -= removed;
    return removed;
}

SlideItem& SlideList::CurrentItem() {
    static SlideItem none;  // only an empty list, which the show never plays, lands here
    if (Items.empty()) return none = SlideItem{};
    // An index of -1 is changed to 0 for good, while one past the end is clamped for this lookup
    // only.
    if (CurrentIndex < 0) CurrentIndex = 0;
    return *Items[size_t(std::min(CurrentIndex, LastIndex))];
}
