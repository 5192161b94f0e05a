// test-labels: platform-module
#include "platform/ie/CClassFactory.h"
#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/shim/com/ObjectWithSite.h"
#include "platform/shim/com/ServiceProvider.h"
#include "platform/shim/com/SingleInterfaceObject.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <atomic>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

const CLSID kServedClasses[] = {CLSID_TesvaraBho, CLSID_TesvaraContext, CLSID_LaunchButtonHandler,
                                CLSID_TesvaraUpdater};

std::string nameOf(const GUID& guid)
{
    wchar_t text[kGuidStringLength];
    StringFromGUID2(guid, text, kGuidStringLength);
    return std::string(text, text + kGuidStringLength - 1);
}

// Takes over the reference an out pointer hands back.
template <class Interface>
boost::intrusive_ptr<Interface> adopt(void* object)
{
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(object), false);
}

// An object of a built class, for the factory rules: it answers IUnknown
// and IObjectWithSite, and counts how many are alive.
class SiteObject final : public SingleInterfaceObject<IObjectWithSite> {
public:
    static std::atomic<int> alive;

    static HRESULT create(REFIID iid, void** object)
    {
        SiteObject* created = new SiteObject;
        created->AddRef();
        const HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    }

    HRESULT SetSite(IUnknown*) override { return S_OK; }
    HRESULT GetSite(REFIID, void** site) override
    {
        *site = nullptr;
        return E_FAIL;
    }

private:
    SiteObject() : SingleInterfaceObject(IID_IObjectWithSite) { ++alive; }
    ~SiteObject() override { --alive; }
};

std::atomic<int> SiteObject::alive{0};

boost::intrusive_ptr<IClassFactory> siteObjectFactory()
{
    void* object = nullptr;
    CClassFactory* factory = new CClassFactory(&SiteObject::create);
    EXPECT_EQ(factory->QueryInterface(IID_IClassFactory, &object), S_OK);
    return adopt<IClassFactory>(object);
}

} // namespace

TEST(ComServer, EachServedClassHasAFactoryThatAnswersOnlyItsTwoInterfaces)
{
    for (const CLSID& clsid : kServedClasses) {
        SCOPED_TRACE(nameOf(clsid));
        void* object = nullptr;
        ASSERT_EQ(DllGetClassObject(clsid, IID_IClassFactory, &object), S_OK);
        ASSERT_NE(object, nullptr);
        boost::intrusive_ptr<IClassFactory> factory = adopt<IClassFactory>(object);

        ASSERT_EQ(factory->QueryInterface(IID_IUnknown, &object), S_OK);
        boost::intrusive_ptr<IUnknown> unknown = adopt<IUnknown>(object);
        // One object behind both interfaces.
        EXPECT_EQ(unknown.get(), static_cast<IUnknown*>(factory.get()));

        const IID refused[] = {IID_IObjectWithSite, IID_IServiceProvider, CLSID_TesvaraBho};
        for (const IID& iid : refused) {
            object = &object;
            EXPECT_EQ(factory->QueryInterface(iid, &object), E_NOINTERFACE) << nameOf(iid);
            EXPECT_EQ(object, nullptr);
        }
        EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

        // Asked for IUnknown directly, the same kind of factory comes back.
        ASSERT_EQ(DllGetClassObject(clsid, IID_IUnknown, &object), S_OK);
        boost::intrusive_ptr<IUnknown> asUnknown = adopt<IUnknown>(object);
        ASSERT_EQ(asUnknown->QueryInterface(IID_IClassFactory, &object), S_OK);
        adopt<IClassFactory>(object);

        // A factory asked for an interface it lacks is refused, and freed
        // (the leak checker would see it otherwise).
        object = &object;
        EXPECT_EQ(DllGetClassObject(clsid, IID_IObjectWithSite, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
}

TEST(ComServer, UnknownClassesAreNotAvailable)
{
    const CLSID others[] = {GUID_NULL, GUID_LaunchButton, CLSID_ToolbarExtension, IID_IClassFactory};
    for (const CLSID& clsid : others) {
        void* object = &object;
        EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE)
            << nameOf(clsid);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(DllGetClassObject(CLSID_TesvaraBho, IID_IClassFactory, nullptr), E_POINTER);
}

TEST(ComServer, FactoryMakesObjectsAndRefusesAggregation)
{
    boost::intrusive_ptr<IClassFactory> factory = siteObjectFactory();
    ASSERT_TRUE(factory);

    void* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IObjectWithSite, &object), S_OK);
    boost::intrusive_ptr<IObjectWithSite> site = adopt<IObjectWithSite>(object);
    EXPECT_EQ(SiteObject::alive, 1);

    // The outer object is never asked for anything and no object is made.
    object = &object;
    EXPECT_EQ(factory->CreateInstance(site.get(), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(SiteObject::alive, 1);

    // An interface the object lacks: E_NOINTERFACE from the object, which
    // is gone again.
    object = &object;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IServiceProvider, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(SiteObject::alive, 1);

    // Objects outlive the factory that made them.
    factory.reset();
    EXPECT_EQ(SiteObject::alive, 1);
    site.reset();
    EXPECT_EQ(SiteObject::alive, 0);
}

TEST(ComServer, FactoryCountsItsReferences)
{
    void* object = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_TesvaraContext, IID_IClassFactory, &object), S_OK);
    IClassFactory* factory = static_cast<IClassFactory*>(object);
    EXPECT_EQ(factory->AddRef(), 2u);
    ASSERT_EQ(factory->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(factory->Release(), 2u);
    EXPECT_EQ(factory->Release(), 1u);
    // The last release deletes it; the address checker reports any use after.
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
}

TEST(ComServer, TheModuleNeverUnloads)
{
    ASSERT_EQ(moduleLockCount(), 0);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    lockModule();
    lockModule();
    EXPECT_EQ(moduleLockCount(), 2);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    unlockModule();
    unlockModule();
    EXPECT_EQ(moduleLockCount(), 0);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
}
