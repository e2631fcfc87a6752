#pragma once
// The station library loaded at run time, the way the suite's host loads it: dlopen, the three
// entries looked up by name, dlclose when this object ends.

#include <QString>

namespace orvex {
class Connection;
}

namespace orvex::host {

class LibraryModule {
public:
    using DBSyncFn = void (*)(void*, void*, void*);
    using OpenStationFn = void (*)(void*, bool);
    using LibExitFn = void (*)();

    // Loads the library (running its load step); throws std::runtime_error when the file cannot
    // be loaded or an entry is missing.
    explicit LibraryModule(const QString& path = defaultPath());
    ~LibraryModule();
    LibraryModule(const LibraryModule&) = delete;
    LibraryModule& operator=(const LibraryModule&) = delete;

    void DBSync(Connection* connection) const { dbSync_(nullptr, connection, nullptr); }
    void Ex_F_ProducaoAutomatizada(bool modal) const { openStation_(nullptr, modal); }
    void LibExit() const { libExit_(); }

    // The file named by ORVEX_MODULE, else the installed library found from the executable's
    // place, else the library built with this program.
    static QString defaultPath();

private:
    void* handle_ = nullptr;
    DBSyncFn dbSync_ = nullptr;
    OpenStationFn openStation_ = nullptr;
    LibExitFn libExit_ = nullptr;
};

}  // namespace orvex::host
