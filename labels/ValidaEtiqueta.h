#pragma once
// The checks of a label before it is recorded and printed: the order, the lot, the product and
// its limits, the stock dates, yield control and traceability. The first failed check clears
// the job's validouEtq and tells the operator why; a generic order item whose planned quantity
// is reached is closed on the way.

namespace orvex {

class TGeraEtiquetaTesteira;

void ValidaEtiqueta(TGeraEtiquetaTesteira& job);

}  // namespace orvex
