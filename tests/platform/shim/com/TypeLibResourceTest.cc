// test-labels: platform-browser
#include "platform/shim/com/ErrorInfo.h"
#include "platform/shim/com/TypeLibResource.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using namespace tesvara::shim;

namespace {

// {5E0C7B3A-1D2F-4C6B-9A41-0F6E2D8B7C15}
constexpr IID IID_ISample = {0x5E0C7B3A, 0x1D2F, 0x4C6B, {0x9A, 0x41, 0x0F, 0x6E, 0x2D, 0x8B, 0x7C, 0x15}};
// {5E0C7B3A-1D2F-4C6B-9A41-0F6E2D8B7C16}
constexpr IID IID_IPlainSample = {0x5E0C7B3A, 0x1D2F, 0x4C6B, {0x9A, 0x41, 0x0F, 0x6E, 0x2D, 0x8B, 0x7C, 0x16}};

// The interface the library describes, as a scriptable object implements it.
class ISample {
public:
    // Each method returns an HRESULT and hands its value out through a pointer, so the thunks in
    // the description below can pass that result straight on.
    virtual HRESULT get_version(BSTR* version) = 0;
    virtual HRESULT launch(BSTR feed, BSTR key, BSTR value) = 0;
    virtual HRESULT get_count(LONG* count) = 0;
    virtual HRESULT put_count(LONG count) = 0;

protected:
    // Protected and not virtual, so the object cannot be deleted through an interface pointer.
    ~ISample() = default;
};

class Sample final : public ISample {
public:
    HRESULT get_version(BSTR* version) override
    {
        *version = SysAllocString(L"1.8.0.4272");
        return *version ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT launch(BSTR feed, BSTR key, BSTR value) override
    {
        // Joins the arguments in the order they arrive, so one comparison shows both their order
        // and their content.
        launched = text(feed) + L"|" + text(key) + L"|" + text(value);
        return S_OK;
    }
    HRESULT get_count(LONG* value) override
    {
        *value = count;
        return S_OK;
    }
    HRESULT put_count(LONG value) override
    {
        count = value;
        return S_OK;
    }

    std::wstring launched;
    LONG count = 0;

private:
    // Keeps a null string apart from an empty one. The stored length is used, so characters after
    // an embedded NUL are kept too.
    static std::wstring text(BSTR value) { return value ? std::wstring(value, SysStringLen(value)) : L"(null)"; }
};

// The void pointer must have been made from an ISample pointer, not from a Sample pointer, because
// the cast back does no adjustment. The tests therefore cast to ISample before each Invoke.
ISample* sampleOf(void* instance)
{
    return static_cast<ISample*>(instance);
}

// Describes two interfaces, the first dual and the second not. Each member pairs its name, id,
// kind and argument types with a small function that calls the real method. Those functions index
// args in declared order, while callers of Invoke supply them in reverse.
TypeLibraryDescription describeSampleLibrary()
{
    TypeInterface sample{IID_ISample, true, {}};
    sample.members.push_back({L"version", 1, INVOKE_PROPERTYGET, {}, true, [](void* self, VARIANT*, VARIANT* result) {
                                  // The typed method fills in only the value, so the type tag is
                                  // set here.
                                  result->vt = VT_BSTR;
                                  return sampleOf(self)->get_version(&result->bstrVal);
                              }});
    sample.members.push_back(
        {L"launch", 2, INVOKE_FUNC, {VT_BSTR, VT_BSTR, VT_BSTR}, false, [](void* self, VARIANT* args, VARIANT*) {
             return sampleOf(self)->launch(args[0].bstrVal, args[1].bstrVal, args[2].bstrVal);
         }});
    sample.members.push_back({L"count", 3, INVOKE_PROPERTYGET, {}, true, [](void* self, VARIANT*, VARIANT* result) {
                                  result->vt = VT_I4;
                                  return sampleOf(self)->get_count(&result->lVal);
                              }});
    // Shares its name and id 3 with the getter above; only the kind of call tells them apart.
    sample.members.push_back({L"count", 3, INVOKE_PROPERTYPUT, {VT_I4}, false,
                              [](void* self, VARIANT* args, VARIANT*) { return sampleOf(self)->put_count(args[0].lVal); }});
    TypeInterface plain{IID_IPlainSample, false, {}};
    return TypeLibraryDescription{GUID_NULL, 1, 6, {sample, plain}, L"sample", L"Sample 1.6 Type Library"};
}

// Constructed before main runs, so the library is already there when SetUp loads it under the path
// of the running program.
const TypeLibResource sampleLibrary(&describeSampleLibrary);

// readlink adds no terminator, so the string is built from the returned length. A failure gives an
// empty path.
std::wstring programFile()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::wstring(path, path + length) : std::wstring();
}

// For pointers that come back with a reference already counted for the caller. Passing false takes
// that reference over; adding another would leak the object.
template <class Interface>
boost::intrusive_ptr<Interface> adopt(Interface* object)
{
    return boost::intrusive_ptr<Interface>(object, false);
}

// The caller owns the string inside and has to clear the variant; the fixture's invoke() does so
// for the arguments it is given.
VARIANT text(const wchar_t* value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    return v;
}

class TypeLibResourceTest : public ::testing::Test {
protected:
    // Walks from the library to the dispatch side of ISample and from there to its interface side.
    // Both are kept because the tests call members through either one.
    void SetUp() override
    {
        ITypeLib* library = nullptr;
        ASSERT_EQ(LoadTypeLib(programFile().c_str(), &library), S_OK);
        library_ = adopt(library);
        ITypeInfo* dispatchInfo = nullptr;
        ASSERT_EQ(library_->GetTypeInfoOfGuid(IID_ISample, &dispatchInfo), S_OK);
        dispatchInfo_ = adopt(dispatchInfo);
        HREFTYPE reference = 0;
        // Index -1 is the special request for the other half of a dual interface, not a position
        // in a list.
        ASSERT_EQ(dispatchInfo_->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference), S_OK);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(dispatchInfo_->GetRefTypeInfo(reference, &info), S_OK);
        info_ = adopt(info);
    }

    // Takes its arguments last first, as DISPPARAMS wants them, and owns them: they are cleared
    // whether or not the call succeeds. Only positional arguments can be passed, so property puts
    // build their own DISPPARAMS.
    HRESULT invoke(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result, UINT* argumentError = nullptr)
    {
        DISPPARAMS params = {args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        const HRESULT hr =
            info_->Invoke(static_cast<ISample*>(&object_), id, flags, &params, result, nullptr, argumentError);
        for (VARIANT& arg : args)
            VariantClear(&arg);
        return hr;
    }

    boost::intrusive_ptr<ITypeLib> library_;
    boost::intrusive_ptr<ITypeInfo> dispatchInfo_;
    boost::intrusive_ptr<ITypeInfo> info_;
    // Each test gets a new fixture, so the count starts at 0 and launched starts empty.
    Sample object_;
};

} // namespace

TEST_F(TypeLibResourceTest, OnlyTheFileThatCarriesALibraryLoadsOne)
{
    // A non-null start value shows that a failed load clears the output. The shell below is a file
    // that exists but carries no library, and it gives the same error as a missing one.
    ITypeLib* library = reinterpret_cast<ITypeLib*>(&library);
    EXPECT_EQ(LoadTypeLib(L"/nonexistent/tesvara.so", &library), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(LoadTypeLib(L"/bin/sh", &library), TYPE_E_CANTLOADLIBRARY);

    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&info);
    EXPECT_EQ(library_->GetTypeInfoOfGuid(IID_IDispatch, &info), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(info, nullptr);

    // Only the dispatch side of a dual interface refers to an interface side.
    HREFTYPE reference = 0;
    EXPECT_EQ(info_->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(dispatchInfo_->GetRefTypeOfImplType(0, &reference), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(library_->GetTypeInfoOfGuid(IID_IPlainSample, &info), S_OK);
    EXPECT_EQ(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference), TYPE_E_ELEMENTNOTFOUND);
    info->Release();
}

TEST_F(TypeLibResourceTest, NamesFindMembersIgnoringCase)
{
    struct Case {
        const wchar_t* name;
        HRESULT hr;
        MEMBERID id;
    };
    // "launc" and "launchx" are one letter short and one letter long, so neither a prefix nor a
    // longer name may match.
    const Case cases[] = {
        {L"version", S_OK, 1}, {L"VERSION", S_OK, 1}, {L"Launch", S_OK, 2},
        {L"count", S_OK, 3},   {L"launc", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {L"launchx", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
    };
    for (const Case& c : cases) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
        // A value no member uses, so the unknown id expected for the failing names must have been
        // written by the call.
        MEMBERID id = 77;
        EXPECT_EQ(info_->GetIDsOfNames(names, 1, &id), c.hr) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    // Argument names are not kept.
    LPOLESTR withArgument[] = {const_cast<LPOLESTR>(L"launch"), const_cast<LPOLESTR>(L"feedUrl")};
    MEMBERID ids[2] = {0, 0};
    EXPECT_EQ(dispatchInfo_->GetIDsOfNames(withArgument, 2, ids), DISP_E_UNKNOWNNAME);
    // The member's own id is still filled in when a later name fails, although the call as a whole
    // reports an error.
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(TypeLibResourceTest, InvokeReadsPropertiesAndPassesArgumentsInDeclaredOrder)
{
    VARIANT result;
    VariantInit(&result);
    // Scripts read a property with both flags set.
    ASSERT_EQ(invoke(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_STREQ(result.bstrVal, L"1.8.0.4272");
    VariantClear(&result);

    // Last argument first; a referenced string and an empty value are taken.
    BSTR key = SysAllocString(L"uid");
    VARIANT keyRef;
    VariantInit(&keyRef);
    keyRef.vt = VT_BYREF | VT_BSTR;
    keyRef.pbstrVal = &key;
    VARIANT empty;
    VariantInit(&empty);
    DISPPARAMS params;
    // Reversed, these are the feed, the key and the value. The string behind the reference arrives
    // as "uid" and the empty variant arrives as a null string.
    std::vector<VARIANT> args = {empty, keyRef, text(L"feed.xml")};
    params = {args.data(), nullptr, 3, 0};
    ASSERT_EQ(info_->Invoke(static_cast<ISample*>(&object_), 2, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(object_.launched, L"feed.xml|uid|(null)");
    // Only this element owns its string. The referenced key still belongs to the test and is freed
    // separately, and the empty variant holds nothing.
    VariantClear(&args[2]);
    SysFreeString(key);

    // A property put carries its value as the named argument.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 42;
    DISPID put = DISPID_PROPERTYPUT;
    params = {&value, &put, 1, 1};
    // Set through the dispatch side and read back through the interface side below: both reach the
    // same object.
    ASSERT_EQ(dispatchInfo_->Invoke(static_cast<ISample*>(&object_), 3, DISPATCH_PROPERTYPUT, &params, nullptr,
                                    nullptr, nullptr),
              S_OK);
    ASSERT_EQ(invoke(3, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);
}

TEST_F(TypeLibResourceTest, CallsThatDoNotFitTheDescriptionAreRefused)
{
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(invoke(9, DISPATCH_METHOD, {}, &result), DISP_E_MEMBERNOTFOUND);
    // The kind is matched before the arguments are counted: member 2 exists only as a method, so
    // asking for it as a property finds nothing even with the right three arguments.
    EXPECT_EQ(invoke(2, DISPATCH_PROPERTYGET, {text(L"a"), text(L"b"), text(L"c")}, &result), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(2, DISPATCH_METHOD, {text(L"a"), text(L"b")}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invoke(1, DISPATCH_PROPERTYGET, {text(L"extra")}, &result), DISP_E_BADPARAMCOUNT);

    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 5;
    // The number is the middle of three arguments, so its index is 1, and 99 shows that the call
    // really wrote it. A number is not turned into a string here.
    UINT argumentError = 99;
    EXPECT_EQ(invoke(2, DISPATCH_METHOD, {text(L"c"), number, text(L"a")}, &result, &argumentError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argumentError, 1u);
    // The arguments are checked before the method is called, so the mismatch leaves the object
    // untouched.
    EXPECT_TRUE(object_.launched.empty());

    // A put without its named argument, and named arguments for a method.
    VARIANT value = number;
    DISPPARAMS params = {&value, nullptr, 1, 0};
    EXPECT_EQ(info_->Invoke(static_cast<ISample*>(&object_), 3, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                            nullptr),
              DISP_E_PARAMNOTFOUND);
    DISPID named = 0;
    params = {&value, &named, 1, 1};
    EXPECT_EQ(info_->Invoke(static_cast<ISample*>(&object_), 1, DISPATCH_PROPERTYGET, &params, nullptr, nullptr,
                            nullptr),
              DISP_E_NONAMEDARGS);
    // None of the refused calls may have changed the property or written into the result.
    EXPECT_EQ(object_.count, 0);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

namespace {

// Only counts and never deletes itself, so a test can keep it on the stack and read refs after the
// last release. The count starts at 1 for the test's own reference.
class CountedErrorInfo final : public IErrorInfo {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

} // namespace

TEST(ErrorInfo, EachThreadKeepsOneUntilItIsTakenOrCleared)
{
    CountedErrorInfo first, second;
    ASSERT_EQ(SetErrorInfo(0, &first), S_OK);
    EXPECT_EQ(first.refs, 2u);
    // Storing a second object replaces the first and releases it, so its count returns from 2 to
    // 1.
    ASSERT_EQ(SetErrorInfo(0, &second), S_OK);
    EXPECT_EQ(first.refs, 1u);

    IErrorInfo* taken = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
    EXPECT_EQ(taken, &second);
    EXPECT_EQ(second.refs, 2u) << "the reference goes to the caller";
    taken->Release();
    // Taking the object emptied the slot, so a second request finds nothing and clears the
    // pointer.
    EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
    EXPECT_EQ(taken, nullptr);

    ASSERT_EQ(SetErrorInfo(0, &first), S_OK);
    // The refused call must not disturb what is stored: first keeps its 2 references until the
    // valid call with null clears the slot.
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(first.refs, 2u);
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_EQ(first.refs, 1u);
}
