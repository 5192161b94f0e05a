#pragma once

#include "ui/msg/AccountMenuView.h"

namespace tesvara {

// A directory panel of the account menu: its title, close button and search
// bar over an empty list, with no background of its own. Program's thread
// only.
class DirectoryListView : public AccountMenuView {
public:
    DirectoryListView() {}
};

// The "Favorites" directory.
class FavoritesListView : public DirectoryListView {
public:
    FavoritesListView() { setTitle(L"Favorites"); }
};

// The "Places" directory.
class PlacesListView : public DirectoryListView {
public:
    PlacesListView() { setTitle(L"Places"); }
};

} // namespace tesvara
