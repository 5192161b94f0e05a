#pragma once

#include <string>
#include <vector>

namespace tesvara {

class SearchProvider;

// The ordered, process-wide list of search providers with its default: the
// built-in providers, then the download partner's once its description has
// loaded. Program's thread only.
class SearchProviders {
public:
    // Told after every addition and removal, and when the default changes.
    class Listener {
    public:
        virtual void searchProvidersChanged() = 0;

    protected:
        virtual ~Listener() {}
    };

    // The address of the category menu that the category entry opens, on
    // the maker's category service: the setting "CategoryServer" of the
    // domain "SearchProviders" (a host, or an http or https origin), with
    // no built-in value. Empty when it is not set: the entry then opens no
    // menu.
    static std::wstring categoryMenuAddress();
    // The photo site searched through its feed template.
    static const wchar_t* const smugMugHost;
    // The template prefix of an entry that opens a category menu (compared
    // ignoring case) in place of a search.
    static const wchar_t* const categoryMenuScheme;

    // Built on first use: published first, then the built-in providers join
    // it in menu order, and the download partner's description starts loading
    // when one is configured. The category entry takes the category menu's
    // address as the configuration has it then.
    static SearchProviders* instance();

    int size() const { return static_cast<int>(providers_.size()); }
    // Null outside the list.
    SearchProvider* at(int index) const;
    // The position in the list; -1 when absent.
    int indexOf(const SearchProvider* provider) const;
    SearchProvider* defaultProvider() const { return default_; }
    // A new default tells the listener, so that a menu built before it
    // highlights it.
    void setDefault(SearchProvider* provider);

    // Appends, then tells the listener.
    void add(SearchProvider* provider);
    // Erases the first entry equal to the provider, then tells the listener;
    // a provider not in the list changes nothing and tells nobody.
    void remove(SearchProvider* provider);
    // Null detaches.
    void setListener(Listener* listener) { listener_ = listener; }
    Listener* listener() const { return listener_; }

    // The category-menu URL of a provider's template (empty for the category
    // entry when no category service is set); false when the template is an
    // ordinary search.
    static bool categoryMenuUrl(const std::wstring& queryTemplate, std::wstring& url);

private:
    SearchProviders() {}
    virtual ~SearchProviders() {}

    void addBuiltInProviders();
    // One of the six site searches, by its id; they live beside the site
    // adapters, which the feeds do not know.
    static SearchProvider* createSiteProvider(int id);

    std::vector<SearchProvider*> providers_;
    SearchProvider* default_ = nullptr;
    Listener* listener_ = nullptr;
};

} // namespace tesvara
