/*
 * Pins the conventions of the math types: axis directions, the order of Euler angles, and how a
 * matrix combines move, turn and scale. Rotations are mostly compared by what they do to a vector,
 * because two different sets of numbers can describe the same turn. Tolerances absorb float
 * rounding.
 */
#include <engine/math.h>

#include <gtest/gtest.h>

namespace {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Quaternion, LeftHandedYUpRotations) {
    // Yaw 90 turns forward to the right; pitch 90 turns forward down; roll 90 turns right to up.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up());
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    // In a product the rightmost factor acts first, so this rolls about Z by 10, pitches about X
    // by 20, then yaws about Y by 30.
    Quaternion composed = Quaternion::AngleAxis(30, Vector3::Up()) *
                          Quaternion::AngleAxis(20, Vector3::Right()) *
                          Quaternion::AngleAxis(10, Vector3::Forward());
    Vector3 v{0.3f, -1.2f, 2.0f};
    ExpectNear(Quaternion::Euler(20, 30, 10) * v, composed * v);
}

TEST(Quaternion, EulerAnglesRoundTrip) {
    const Vector3 cases[] = {{10, 20, 30}, {0, 0, 0}, {350, 45, 0}, {80, 190, 270}, {0, 359, 1}};
    for (Vector3 e : cases) {
        ExpectNear(Quaternion::Euler(e).EulerAngles(), e, 2e-3f);
    }
    // Gimbal lock still gives an equivalent rotation.
    Quaternion q = Quaternion::Euler(90, 30, 20);
    Vector3 v{1, 2, 3};
    ExpectNear(Quaternion::Euler(q.EulerAngles()) * v, q * v, 1e-3f);
}

TEST(Quaternion, LookRotationPointsForwardAtTarget) {
    Vector3 dir = Vector3{1, 1, 1}.Normalized();
    Quaternion q = Quaternion::LookRotation(dir);
    ExpectNear(q * Vector3::Forward(), dir);
    EXPECT_NEAR(Vector3::Dot(q * Vector3::Right(), Vector3::Up()), 0.0f, 1e-5f);  // stays level
    // Looking straight up leaves no level right axis to derive from the up vector, so this case
    // needs its own handling.
    ExpectNear(Quaternion::LookRotation(Vector3::Up()) * Vector3::Forward(), Vector3::Up());
}

TEST(Matrix4x4, TrsAndInverse) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    // Scale, then turn, then move: (0,0,1) becomes (0,0,2), then (2,0,0), then (3,2,3).
    ExpectNear(m.MultiplyPoint({0, 0, 1}), {3, 2, 3});
    ExpectNear(m.Inverse().MultiplyPoint(m.MultiplyPoint({0.5f, -4, 7})), {0.5f, -4, 7});
}

}  // namespace
