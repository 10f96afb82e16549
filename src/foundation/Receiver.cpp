#include "foundation/Receiver.h"

namespace ormo
{
Receiver::~Receiver()
{
    // Every signal drops this receiver's slots; the weak-reference master is
    // cleared afterwards with the member, so a posted delivery is skipped.
    _unlink_all();
    masterReference.clear();
}

void Receiver::unlink_from_all()
{
    _unlink_all();
}
} // namespace ormo
