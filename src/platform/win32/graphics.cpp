#ifdef _WIN32
#include "platform/graphics.h"

#include <memory>

#include <windows.h>
#include <dxgi.h>

namespace ordovan::platform {

namespace {

struct Release {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComObject = std::unique_ptr<Interface, Release>;

// Microsoft's Basic Render Driver: Direct3D carried out by the processor.
bool renders_in_software(const DXGI_ADAPTER_DESC1& adapter) {
    constexpr UINT microsoft = 0x1414;
    constexpr UINT basic_render_driver = 0x8c;
    return (adapter.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0 ||
           (adapter.VendorId == microsoft && adapter.DeviceId == basic_render_driver);
}

}  // namespace

bool graphics_hardware_available() {
    // Over Remote Desktop the adapters are the server's, but the drawing reaches the screen as
    // software drawing does.
    if (GetSystemMetrics(SM_REMOTESESSION) != 0) return false;
    IDXGIFactory1* created = nullptr;
    // Without an answer, the machine is taken to have graphics hardware, as most Windows
    // machines do.
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&created)))) {
        return true;
    }
    const ComObject<IDXGIFactory1> factory(created);
    IDXGIAdapter1* found = nullptr;
    // Past the last adapter, the answer is DXGI_ERROR_NOT_FOUND.
    for (UINT index = 0; SUCCEEDED(factory->EnumAdapters1(index, &found)); ++index) {
        const ComObject<IDXGIAdapter1> adapter(found);
        DXGI_ADAPTER_DESC1 description{};
        if (SUCCEEDED(adapter->GetDesc1(&description)) && !renders_in_software(description)) {
            return true;
        }
    }
    return false;
}

}  // namespace ordovan::platform
#endif
