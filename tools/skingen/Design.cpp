// The design table of the default skin, gathered from the item lists of every skin file
// (DesignFiles.h), and the files the skin engine preloads.
#include "DesignFiles.h"

namespace skingen {

const std::vector<ItemSpec>& Design() {
    static const std::vector<ItemSpec> design = [] {
        std::vector<ItemSpec> all;
        for (auto* items : {&ControlsItems, &SkinFormItems, &MainItems, &PlayerItems, &EditorItems,
                            &OutputItems, &FormatImageItems, &ProfileIconsItems, &OnDemandItems}) {
            for (ItemSpec& item : items()) all.push_back(std::move(item));
        }
        return all;
    }();
    return design;
}

const std::vector<QString>& PreloadFiles() {
    static const std::vector<QString> files = {"Controls", "Main",   "SkinForm",    "Player",
                                               "Editor",   "Output", "FormatImage", "ProfileIcons"};
    return files;
}

}  // namespace skingen
