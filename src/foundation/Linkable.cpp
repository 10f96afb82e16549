#include "foundation/Linkable.h"

namespace ormo
{
Linkable::~Linkable()
{
    _unlink_all();
}

void Linkable::link_with (Linkable* other)
{
    _partners.add (other);
    other->_partners.add (this);
}

void Linkable::unlink_from_all()
{
    _unlink_all();
}

void Linkable::_unlink_all()
{
    // A partner held n times is visited n times: the first visit removes all
    // entries on its side, the callbacks run on every visit.
    for (int i = 0; i < _partners.size(); ++i)
    {
        auto* partner = _partners.getUnchecked (i);
        auto& theirs = partner->_partners;
        for (int j = theirs.size(); --j >= 0;)
            if (theirs.getUnchecked (j) == this)
                theirs.remove (j);

        if (partner->_on_unlink)
            partner->_on_unlink (this);
        if (_on_unlink)
            _on_unlink (partner);
    }
    _partners.clear();
    _partners.minimiseStorageOverheads();
}
} // namespace ormo
