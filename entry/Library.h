#pragma once
// The library's outer shell: what happens when it is loaded, the three entries the host calls,
// and the unloading. The exported C functions in Exports.cpp only forward here.

namespace orvex {
class Connection;
}

namespace orvex::library {

// Creates the process-wide objects (search windows, error window, data module) and sets the
// short date format. Runs when the host loads the library.
void load();

// Adopts the host's open connection, takes the session settings rows into the connection's
// parameters, installs the error window as the exception handler and selects the language.
void dbSync(Connection* hostConnection);

// Opens the station window: modally after the server clock check, or modelessly.
void openStation(bool modal);

// Frees the objects of load, in order.
void exit();

}  // namespace orvex::library
