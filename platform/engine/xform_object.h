// Transform objects: the XFORMOBJ handed to drivers with geometric lines, holding the
// world-to-device transform that widens them.
#pragma once

#include "engine/engine_memory.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// World to device: device x = m11 * x + m21 * y + dx, device y = m12 * x + m22 * y + dy.
struct xform_matrix {
    FLOATL m11 = 1;
    FLOATL m12 = 0;
    FLOATL m21 = 0;
    FLOATL m22 = 1;
    FLOATL dx = 0;
    FLOATL dy = 0;

    static constexpr xform_matrix identity() { return xform_matrix{}; }
    static constexpr xform_matrix scale(FLOATL sx, FLOATL sy) {
        return xform_matrix{sx, 0, 0, sy, 0, 0};
    }
};

class xform_object {
  public:
    explicit xform_object(const xform_matrix& matrix) : matrix_(matrix) {}
    ~xform_object();
    xform_object(const xform_object&) = delete;
    xform_object& operator=(const xform_object&) = delete;

    // The record drivers receive; its address is registered, so the engine finds this object.
    XFORMOBJ xo{};

    const xform_matrix& matrix() const { return matrix_; }

  private:
    xform_matrix matrix_;
};

// A registered transform object; nullptr when memory runs out.
object_ptr<xform_object> make_xform(const xform_matrix& matrix = xform_matrix::identity()) noexcept;

// The object behind a record the engine lent, or nullptr.
xform_object* find_xform(const XFORMOBJ* pxo) noexcept;

// The transform a drawing call applies: the object's for an engine record, the identity for a
// null or foreign one.
xform_matrix xform_of(const XFORMOBJ* pxo) noexcept;

} // namespace kt739::engine
