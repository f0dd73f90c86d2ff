/*
 * Collects the paths of a shell file drop into a string list and finishes the drop handle.
 */
#include "web/KQOleConsts.h"

int GetDropFiles(HDROP drop, QStringList& files) {
    if (!drop) return 0;
    const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    std::u16string name;
    for (UINT i = 0; i < count; ++i) {
        // The extra unit leaves room for the terminating null.
        name.assign(DragQueryFile(drop, i, nullptr, 0) + 1, u'\0');
        const UINT length = DragQueryFile(drop, i, name.data(), UINT(name.size()));
        files << QString::fromUtf16(name.data(), qsizetype(length));
    }
    DragFinish(drop);
    return int(count);
}
