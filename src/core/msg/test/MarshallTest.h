#pragma once

// Developer checks of the messaging side's storage forms, run by hand: an
// object round trip through an Archive and its XML text, and a first trial
// of SQLite in the data folder. They print to the standard output.

#include "core/msg/contact/ContactRoute.h"
#include "core/msg/dsobject/Serializable.h"
#include "core/msg/dsobject/TQInt.h"

#include <string>
#include <vector>

namespace tesvara {

class TestObject : public Serializable {
public:
    TestObject();
    TestObject(int id, const std::wstring& name, const std::wstring& email, const std::vector<TQInt64>& idList);
    virtual ~TestObject() {}
    TestObject(const TestObject&) = default;
    TestObject& operator=(const TestObject&) = default;

    void marshall(Archive& archive) override;

private:
    int Id;
    std::wstring Name;
    std::wstring Email;
    std::vector<TQInt64> IdList;
    std::vector<EmailRoute> EmailList;
};

class TestObject2 : public Serializable {
public:
    TestObject2() {}
    explicit TestObject2(const TestObject& object) : object_(object) {}
    virtual ~TestObject2() {}

    void marshall(Archive& archive) override;
    void addUrl(const std::wstring& url) { UrlList.push_back(url); }

private:
    TestObject object_;
    std::vector<std::wstring> UrlList;
};

class MarshallTest {
public:
    static void archiveTest();
    static void sqliteTest();
};

// The third entry point: the database trial alone.
void marshallSqliteTest();

} // namespace tesvara
