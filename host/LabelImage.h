#pragma once
// orvex-host label-image: a label drawn to a PNG picture, from a ZPL file or from a lot entry of a
// station database (the label its box was given, filled again without printing).

#include "host/CommandLine.h"

namespace orvex::host {

// Expects the application object to exist. Writes the picture to options.out; a file of several
// labels gives OUT, OUT-2.png, OUT-3.png... Returns the host's exit status.
int labelImage(const LabelImageOptions& options);

}  // namespace orvex::host
