/*
 * Takes an image URL pattern and a URL template from an XML document and uses them to make
 * full-size URLs. A successful read has to come before rewrite, because it stores the template and
 * compiles the pattern; rewrite then matches the URL and hands the groups to expandTemplate.
 */
#include "feeds/HalvoranQuickDocument.h"

#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/TextUtils.h"

namespace tesvara {

bool HalvoranQuickDocument::read(const boost::shared_ptr<DomDocument>& document)
{
    // Cleared first, so a failed read does not leave the strings of an earlier document behind.
    source_.clear();
    destination_.clear();
    if (!document)
        return false;
    const boost::shared_ptr<DomNode> root = document->documentElement();
    if (!root || root->tagName() != L"halvoran-quick" || root->getAttribute(L"version") != L"1.0")
        return false;
    for (const boost::shared_ptr<DomNode>& child : root->children()) {
        const std::wstring name = localName(child->tagName());
        if (name == L"src")
            source_ = child->text();
        else if (name == L"dst")
            destination_ = child->text();
    }
    if (source_.empty() || destination_.empty())
        return false;
    return expression_.compile(source_);
}

HalvoranQuickDocument::Outcome HalvoranQuickDocument::rewrite(const std::wstring& imageUrl,
                                                              std::wstring& fullSizeUrl) const
{
    fullSizeUrl.clear();
    std::vector<std::wstring> groups;
    if (expression_.match(imageUrl, groups) != UntrustedRegex::Matched)
        return NoMatch;
    return expandTemplate(destination_, groups, maxUrlLength, fullSizeUrl) ? Rewritten : NoMatch;
}

bool HalvoranQuickDocument::expandTemplate(const std::wstring& pattern, const std::vector<std::wstring>& groups,
                                           size_t maxLength, std::wstring& out)
{
    out = pattern;
    if (out.size() > maxLength)
        return false;
    // Groups are filled in one after another: "{2}/{1}" with groups "a" and "b" becomes "{2}/a",
    // then "b/a". If group 1's text itself holds "{2}", the turn of group 2 expands that too.
    for (size_t number = 1; number < groups.size(); ++number) {
        const std::wstring placeholder = L"{" + std::to_wstring(number) + L"}";
        const std::wstring& text = groups[number];
        size_t at = 0;
        while ((at = out.find(placeholder, at)) != std::wstring::npos) {
            // Checked before the replacement, so the string never outgrows the limit; the
            // subtraction cannot wrap because the placeholder was just found in it. With a limit
            // of 10, a 9-character string may swap "{1}" for 4 characters but not for 5. After
            // false the output may be half expanded and must not be used.
            if (out.size() - placeholder.size() + text.size() > maxLength)
                return false;
            out.replace(at, placeholder.size(), text);
            at += text.size();
        }
    }
    return true;
}

} // namespace tesvara
