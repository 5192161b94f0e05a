/*
 * Copies a row's C strings into wide texts, one per column, so positions match the select list.
 */
#include "core/msg/db/Persistable.h"

#include "core/utils/TextUtils.h"

namespace tesvara {

std::vector<std::wstring> Persistable::columnTexts(int count, char** values)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(values && values[i] ? fromUtf8(values[i]) : std::wstring());
    return texts;
}

} // namespace tesvara
