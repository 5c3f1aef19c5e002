#include "support/BuiltStringTable.h"

#include "support/ResourceFiles.h"

BuiltStringTable::BuiltStringTable()
{
    if (resource_files::OpenFile(m_file, resource_files::BuiltResourcesFolder() / "system.vsf") != eSuccess)
        return;
    m_table.reset(vCStringTable::Create(false));
    if (!m_table || m_table->Load(&m_file, false) != eSuccess)
        return;
    app.stringTable = m_table.get();
    loaded = true;
}

BuiltStringTable::~BuiltStringTable()
{
    // Members die in reverse order, m_table before app, so the borrowed pointer goes first.
    app.stringTable = nullptr;
}
