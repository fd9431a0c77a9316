/*
 * Implements the longer rotation and matrix routines: conversion between quaternions, Euler angles
 * and look directions, interpolation, and composing, applying and inverting 4x4 matrices. Matrices
 * act on column vectors, with translation in the fourth column, and the quaternion code uses the
 * same convention for its matrix entries. The functions share no state and return new values, so
 * the operands are left unchanged. Degenerate input such as a zero direction or a singular matrix
 * gets a fallback result.
 */
#include <engine/math.h>

namespace engine {

Vector3 Quaternion::EulerAngles() const {
    // Rotation matrix of R = Ry * Rx * Rz; read the angles back from its entries.
    Quaternion q = Normalized();
    float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    float m12 = 2.0f * (q.y * q.z - q.w * q.x);
    float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    float m20 = 2.0f * (q.x * q.z - q.w * q.y);

    // In this rotation order m12 is -sin(x). Rounding can push it slightly past 1, where asin
    // would return NaN, hence the clamp.
    float sx = mathf::Clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey = 0.0f;
    float ez = 0.0f;
    // Both atan2 calls take entries scaled by cos(x), which vanish near 90 degrees. The limit
    // switches methods within about 0.26 degrees of straight up or down. There only a combination
    // of Y and Z can be recovered: angles (90, 30, 10) come back as (90, 20, 0), the same
    // rotation.
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Gimbal lock: Z folds into Y.
        ey = std::atan2(-m20, m00);
        ez = 0.0f;
    }
    return {mathf::Repeat360(ex * mathf::kRad2Deg), mathf::Repeat360(ey * mathf::kRad2Deg),
            mathf::Repeat360(ez * mathf::kRad2Deg)};
}

// Builds a rotation whose Z axis points along `forward`. `up` only settles the roll: the actual up
// axis is recomputed to be perpendicular to `forward`.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) {
        return Identity();
    }
    Vector3 r = Vector3::Cross(up, f);
    // A zero `up` also ends here. The 0.9 test picks a replacement axis well away from `f`, so the
    // new cross product cannot vanish as well.
    if (r.SqrMagnitude() < 1e-12f) {
        // Forward parallel to up: pick any perpendicular right axis.
        r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::Up() : Vector3::Right(), f);
    }
    r = r.Normalized();
    Vector3 u = Vector3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch takes the root for one quaternion component, making s four times that component,
    // and divides the others by s. Choosing by trace and largest diagonal entry keeps s well away
    // from zero.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        // Example: forward (0, 0, -1) with up (0, 1, 0) gives diagonal -1, 1, -1 and trace -1.
        // Here s is 4 and the result is (0, 1, 0, 0), a half turn about Y; the trace formula would
        // have divided by zero.
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

// Expects unit quaternions, since the inputs are not normalized here; t outside 0 to 1 is clamped
// to an end.
Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = mathf::Clamp01(t);
    float d = Dot(a, b);
    // q and -q are the same rotation, so flipping b makes the blend take the shorter way round.
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal inputs sin(theta) approaches zero and the weights below would become 0/0. A
    // normalized linear blend is practically the same at this angle, and it also keeps a dot
    // product rounded above 1 away from acos.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                          a.w + (b.w - a.w) * t}
            .Normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    // Halfway between identity and a 90 degree turn, theta is 45 degrees and both weights are
    // sin(22.5)/sin(45), about 0.541.
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Each rotation column is multiplied by one scale factor, so a point is scaled first, then
// rotated, then moved. The first three entries of the bottom row are not written, so this relies
// on a default-constructed matrix holding zeros there.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
    Quaternion q = r.Normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 out;
    out.At(0, 0) = (1 - 2 * (yy + zz)) * s.x;
    out.At(1, 0) = (2 * (xy + wz)) * s.x;
    out.At(2, 0) = (2 * (xz - wy)) * s.x;
    out.At(0, 1) = (2 * (xy - wz)) * s.y;
    out.At(1, 1) = (1 - 2 * (xx + zz)) * s.y;
    out.At(2, 1) = (2 * (yz + wx)) * s.y;
    out.At(0, 2) = (2 * (xz + wy)) * s.z;
    out.At(1, 2) = (2 * (yz - wx)) * s.z;
    out.At(2, 2) = (1 - 2 * (xx + yy)) * s.z;
    out.At(0, 3) = t.x;
    out.At(1, 3) = t.y;
    out.At(2, 3) = t.z;
    out.At(3, 3) = 1;
    return out;
}

// Applying the product to a point applies `o` first, then this matrix, so operand order matters.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 out;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += (*this)(r, k) * o(k, c);
            }
            out.At(r, c) = sum;
        }
    }
    return out;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Matrix4x4& a = *this;
    float x = a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3);
    float y = a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3);
    float z = a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3);
    float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
    // Affine matrices such as those from TRS give w = 1 and skip the division. With w = 0 there is
    // no finite point, and the undivided coordinates are returned.
    if (w != 0.0f && w != 1.0f) {
        return {x / w, y / w, z / w};
    }
    return {x, y, z};
}

// Leaves out the translation column, as suits directions and offsets; scale still applies. With a
// translation of 5 along X, the vector (1, 0, 0) stays as it is while the point (1, 0, 0) becomes
// (6, 0, 0).
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::Transposed() const {
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.At(r, c) = (*this)(c, r);
        }
    }
    return out;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Cofactor expansion; returns identity for a singular matrix.
    const float* a = m;
    // Collects the signed 3x3 cofactors, already transposed, before anything is divided. The index
    // pattern works for row or column storage alike, because transposing a matrix transposes its
    // inverse.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses the four cofactors that belong to a[0] to a[3] instead of computing the determinant
    // separately.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The limit is absolute, so very small scales count as singular too: a uniform scale of
    // 0.00005 has determinant 1.25e-13 and yields identity.
    if (std::fabs(det) < 1e-12f) {
        return Identity();
    }
    Matrix4x4 out;
    for (int i = 0; i < 16; ++i) {
        // For a uniform scale of 2 the determinant is 8 and inv[0] is 4, giving 0.5.
        out.m[i] = inv[i] / det;
    }
    return out;
}

}  // namespace engine
