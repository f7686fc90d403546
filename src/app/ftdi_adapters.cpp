// The FTDI adapters' one factory in every build.
#include "app/ftdi_adapters.h"

#include "app/common/host_modules.h"

namespace app {

#if defined(ORVENKA_HAVE_FTDI)

hosts::FtdiAdapters* ftdiAdapters(std::string& why) {
  using Entry = hosts::FtdiAdapters* (*)();
  static Entry entry = nullptr;
  if (entry == nullptr)
    entry = reinterpret_cast<Entry>(loadHostEntry(kFtdiModule, kFtdiEntry, why));
  if (entry == nullptr) return nullptr;
  hosts::FtdiAdapters* adapters = entry();
  if (adapters == nullptr) why = emptyEntryError(kFtdiModule);
  return adapters;
}

#else

hosts::FtdiAdapters* ftdiAdapters(std::string& why) {
  why = "ohne libftdi gebaut (libftdi1-dev installieren, neu bauen)";
  return nullptr;
}

#endif

}  // namespace app
