// TResourceConfig: the resource file (ResourceConfig.xml) that keeps, across runs, what the
// program knows of its resource items beyond the resource managers: their order, kind flags and
// web-service data. The lists are built from the managers first; loading then fills the items the
// file names, and saving writes every registered list whole. It does not own its lists.
#pragma once

#include <QString>

#include <vector>

#include "core/ResourceList.h"

class TResourceConfig : public TObject {
public:
    explicit TResourceConfig(const QString& fileName);

    // Registers a list; lists are stored in the order they were added.
    void AddList(TResourceList* list);
    // Fills the registered lists' items from the file. A missing file changes nothing; a file
    // that cannot be read or parsed, or a value that does not read, is traced and skipped.
    void LoadFromFile();
    // Writes the file anew (a temporary file renamed over it); false, with the old file kept, when
    // it cannot be written.
    bool SaveToFile() const;

    const QString FileName;

private:
    std::vector<TResourceList*> m_lists;
};
