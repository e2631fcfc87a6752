/*
 * Loads the station library and offers its entries as typed function pointers. All of them are
 * looked up during construction, so an object that exists can call each one. Destruction unloads
 * the library, after which nothing of its code may run.
 */
#include "host/LibraryModule.h"

#include "common/InstalledFiles.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <stdexcept>

namespace orvex::host {

namespace {

template <typename Fn>
Fn entry(void* handle, const char* name) {
    // dlsym() returns a bare address, so nothing checks that Fn matches the function's real
    // signature; the aliases in the header must be kept in step with the library.
    void* symbol = dlsym(handle, name);
    if (!symbol) throw std::runtime_error(std::string("the library has no entry ") + name);
    return reinterpret_cast<Fn>(symbol);
}

}  // namespace

QString LibraryModule::defaultPath() {
    const QString fromEnv = qEnvironmentVariable("ORVEX_MODULE");
    if (!fromEnv.isEmpty()) return fromEnv;
    // Installed, the module is found from the executable's place; in a development build it is
    // where the build put it.
    const QString built = QStringLiteral(ORVEX_MODULE_PATH);
    const QString installed = findBesideExecutable(QFileInfo(built).fileName());
    return installed.isEmpty() ? built : installed;
}

LibraryModule::LibraryModule(const QString& path) {
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of a run;
    // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    handle_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw std::runtime_error(std::string("cannot load the station library: ") + dlerror());
    try {
        dbSync_ = entry<DBSyncFn>(handle_, "DBSync");
        openStation_ = entry<OpenStationFn>(handle_, "Ex_F_ProducaoAutomatizada");
        libExit_ = entry<LibExitFn>(handle_, "LibExit");
    } catch (...) {
        // A constructor that throws gets no destructor call, so the handle must be closed here.
        dlclose(handle_);
        throw;
    }
}

LibraryModule::~LibraryModule() {
    dlclose(handle_);
}

}  // namespace orvex::host
