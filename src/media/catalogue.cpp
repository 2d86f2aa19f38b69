// The clip catalogue: InitMeau scans the eleven category folders into the window's clip lists,
// counts and track names, once, before any widget exists.
#include "media/clip_categories.h"
#include "media/clip_folder_scan.h"
#include "platform/asset_paths.h"
#include "window/TavelinMain.h"

void pet_init::InitMeau()
{
    // In scan order; the first folder that cannot be listed ends the scan and start-up.
    for (const ClipCategoryRow &category : clipCategories) {
        ClipFolderScan scan = scanClipFolder(categoryFolder(QString::fromLatin1(category.name)));
        this->*(category.count) = scan.clips.size();
        this->*(category.clips) = std::move(scan.clips);
        if (category.names)
            this->*(category.names) = std::move(scan.names);
    }
}
