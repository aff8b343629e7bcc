// NativeZentroFinder.ZTFinder: IZTFinderClass over the finder component.
#include <memory>

#include "finder/zt_finder.h"
#include "runtime/classes.h"
#include "runtime/delegate.h"
#include "runtime/errors.h"
#include "runtime/factory.h"
#include "runtime/object.h"

namespace zentro::runtime {

namespace {

using namespace NativeZentroFinder;

class ZTFinderObject final : public InspectableObject<kFinderClassName, IZTFinderClass> {
public:
    // The host can no longer stop the search: stop it now, so its sockets (the reply port
    // among them) are let go.
    ~ZTFinderObject() override { finder_->StopOnRelease(); }

    HRESULT Log(HSTRING message) override {
        return Guard([&] { finder_->Log(ToU16(message)); });
    }
    HRESULT SetLogCallback(JSLogCallback* callback) override {
        return Guard([&] { finder_->SetLogCallback(WrapTextDelegate(callback)); });
    }
    HRESULT StartSearch(FoundZTCallback* callback) override {
        return Guard([&] { finder_->StartSearch(WrapTextPairDelegate(callback)); });
    }
    HRESULT StopSearch(StopSearchCallback* callback) override {
        return Guard([&] { finder_->StopSearch(WrapFlagDelegate(callback)); });
    }

private:
    // Shared with the work a search starts, which may outlive this object.
    const std::shared_ptr<finder::ZTFinder> finder_ = std::make_shared<finder::ZTFinder>();
};

ComPtr<IInspectable> CreateFinder() {
    return ComPtr<IInspectable>::Attach(static_cast<IInspectable*>(Make<ZTFinderObject>().Detach()));
}

}  // namespace

ComPtr<IActivationFactory> MakeFinderFactory() {
    return ComPtr<IActivationFactory>::Attach(Make<ActivationFactory<&CreateFinder>>().Detach());
}

}  // namespace zentro::runtime
