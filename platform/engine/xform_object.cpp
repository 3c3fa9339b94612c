// Transform objects and their registration.
#include "engine/xform_object.h"

#include "engine/object_registry.h"

namespace kt739::engine {

// Ties each transform object to the XFORMOBJ inside it: make_xform registers that record's
// address, find_xform looks it up, and the destructor unregisters it so that a dead address no
// longer leads to an object.
xform_object::~xform_object() {
    unregister_record(&xo);
}

object_ptr<xform_object> make_xform(const xform_matrix& matrix) noexcept {
    return with_record(make_object<xform_object>(matrix), &xform_object::xo, object_kind::xform);
}

xform_object* find_xform(const XFORMOBJ* pxo) noexcept {
    return find_by_record<xform_object>(pxo, object_kind::xform);
}

xform_matrix xform_of(const XFORMOBJ* pxo) noexcept {
    const xform_object* object = find_xform(pxo);
    return object != nullptr ? object->matrix() : xform_matrix::identity();
}

} // namespace kt739::engine
