#pragma once

#include "window/TavelinMain.h"
#include "window/table_column.h"

#include <array>
#include <iterator>
#include <string_view>

// The eleven clip categories, in the order the clip folders are scanned. Each is a folder of the
// same name under music/ whose MP3 files are its clips. Everything that needs the list reads it
// here: the scan (InitMeau), the voice slots, the context menu, the track slots, and the asset
// generators that write the folders.
enum class ClipKind {
    Voice, // drawn at random by a hot spot's voice slot
    Track // listed in a submenu of the context menu and played on the track player
};

struct ClipCategoryRow
{
    const char *name; // the category, and its folder under music/
    ClipKind kind;
    QStringList pet_init::*clips; // clip list: paths relative to the working directory
    int pet_init::*count; // clip count: always the clip list's length
    // Tracks only (null, 0 or -1 for voices):
    QStringList pet_init::*names; // track names, parallel to the clip list
    const char *submenuText; // the category's submenu in the context menu
    int menuPosition; // 1 to 4: where that submenu stands among the four
    QList<QAction *> pet_init::*entries; // the entries of the latest menu, parallel to the clips
    void (pet_init::*trackSlot)(); // the slot each entry's triggered runs
    int poseState; // the animation state a track of it puts her in; -1 leaves the animation
};

namespace clipcategoryrows {

constexpr ClipCategoryRow voice(const char *name, QStringList pet_init::*clips,
                                int pet_init::*count)
{
    return {name, ClipKind::Voice, clips, count, nullptr, nullptr, 0, nullptr, nullptr, -1};
}

constexpr ClipCategoryRow track(const char *name, QStringList pet_init::*clips,
                                int pet_init::*count, QStringList pet_init::*names,
                                const char *submenuText, int menuPosition,
                                QList<QAction *> pet_init::*entries, void (pet_init::*trackSlot)(),
                                int poseState)
{
    return {name,        ClipKind::Track, clips,   count,     names,
            submenuText, menuPosition,    entries, trackSlot, poseState};
}

} // namespace clipcategoryrows

namespace clipcategoryrows {
using p = pet_init;
inline constexpr ClipCategoryRow table[] = {
        voice("laugh", &p::LaughFile, &p::LaughFileNum),
        voice("angry", &p::AngryFile, &p::AngryFileNum),
        voice("cute", &p::CuteFile, &p::CuteFileNum),
        voice("niko", &p::nikoFile, &p::nikoFileNum),
        voice("head", &p::headFile, &p::headFileNum),
        voice("talk1", &p::talk1File, &p::talk1FileNum),
        voice("talk2", &p::talk2File, &p::talk2FileNum),
        track("sing", &p::SingFilePath, &p::SingFileNum, &p::SingFileName, "狐歌", 1, &p::sings,
              &p::sing, 13),
        track("music", &p::MusicFilePath, &p::MusicFileNum, &p::MusicFileName, "竖笛狐", 3,
              &p::musics, &p::music, 12),
        track("bgm", &p::BgmFilePath, &p::BgmFileNum, &p::BgmFileName, "狐狸BGM", 2, &p::bgms,
              &p::bgm, -1),
        track("chaos", &p::ChaoFilePath, &p::ChaoFileNum, &p::ChaoFileName, "狐言乱语", 4,
              &p::chaos, &p::chao, 14),
};
} // namespace clipcategoryrows

inline constexpr auto &clipCategories = clipcategoryrows::table;

// The names and kinds alone, worked out while compiling, for code that reads the list without
// linking the window (the asset generators): it never refers to the window's slots.
struct ClipCategoryName
{
    const char *name;
    ClipKind kind;
};

inline constexpr std::array<ClipCategoryName, std::size(clipCategories)> clipCategoryNames = [] {
    std::array<ClipCategoryName, std::size(clipCategories)> names {};
    for (std::size_t i = 0; i < std::size(clipCategories); ++i)
        names[i] = {clipCategories[i].name, clipCategories[i].kind};
    return names;
}();

// The categories' folder names under music/, in scan order.
inline QStringList clipCategoryFolders()
{
    return tableColumn(clipCategoryNames, &ClipCategoryName::name);
}

// True for the name of a voice category (a compile-time check without pointers).
constexpr bool isVoiceCategory(const char *name)
{
    for (const ClipCategoryRow &row : clipCategories) {
        if (row.kind == ClipKind::Voice && std::string_view(row.name) == std::string_view(name))
            return true;
    }
    return false;
}

// The category of that name, or nullptr.
constexpr const ClipCategoryRow *clipCategory(const char *name)
{
    for (const ClipCategoryRow &row : clipCategories) {
        if (std::string_view(row.name) == std::string_view(name))
            return &row;
    }
    return nullptr;
}

// The track category whose submenu stands at a position (1 to 4) of the context menu.
constexpr const ClipCategoryRow &trackCategoryAtMenuPosition(int position)
{
    for (const ClipCategoryRow &row : clipCategories) {
        if (row.kind == ClipKind::Track && row.menuPosition == position)
            return row;
    }
    return clipCategories[0]; // unreachable for 1 to 4
}

inline constexpr int trackCategoryCount = 4;
