/*
 * Computes convex hulls by quickhull and turns them into flat-shaded meshes. Points are checked
 * for finite values and stripped of duplicates, then a starting tetrahedron is built from extreme
 * points. Each remaining point waits in the list of one face it lies outside of. While a face has
 * waiting points, its farthest one joins the hull: the faces it sees are removed, the hole is
 * closed with new faces up to that point, and the waiting points are handed out again. A map from
 * directed edges to faces supplies the neighbours and has to match the living faces throughout.
 */
#include <fw/geometry/convexer.h>

#include <engine/core/game_object.h>
#include <engine/core/transform.h>
#include <engine/log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace fw::geometry {

namespace {

using engine::Vector3;

// The normal is unit length and points outward, so Distance is a true signed distance: positive
// outside, negative inside. A point waits in the outside list of at most one face.
struct Face {
    std::array<int, 3> v;
    Vector3 normal;
    float offset = 0;  // normal . point on the plane
    std::vector<int> outside;
    bool alive = true;

    float Distance(Vector3 p) const { return Vector3::Dot(normal, p) - offset; }
};

// The direction is part of the key: edge 1 to 2 and edge 2 to 1 differ. Neighbouring faces run
// along their shared edge in opposite directions, so looking up the reversed key finds the face on
// the other side.
std::uint64_t EdgeKey(int from, int to) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) | static_cast<std::uint32_t>(to);
}

class Builder {
  public:
    explicit Builder(std::vector<Vector3> points) : p_(std::move(points)) {}

    bool Run(std::string& error) {
        if (p_.size() < 4) {
            error = "a hull needs at least 4 distinct points, got " + std::to_string(p_.size());
            return false;
        }
        int a = 0;
        int b = 0;
        for (int i = 1; i < Count(); ++i) {
            if (p_[i].x < p_[a].x) {
                a = i;
            }
            if (p_[i].x > p_[b].x) {
                b = i;
            }
        }
        // All points share the same x. They are distinct, so any other index gives a usable line
        // and ab is not zero.
        if (a == b) {
            b = a == 0 ? 1 : 0;
        }
        // The point farthest from the line a-b, then the one farthest from the plane a-b-c.
        int c = -1;
        float best = 0;
        const Vector3 ab = p_[b] - p_[a];
        for (int i = 0; i < Count(); ++i) {
            // The squared cross product grows with the distance from the line, since ab is the
            // same for each point, so no root is needed to compare.
            const float d = Vector3::Cross(ab, p_[i] - p_[a]).SqrMagnitude();
            if (d > best) {
                best = d;
                c = i;
            }
        }
        // Dividing by the length of ab turns the cross product into a distance. With ab = (4, 0,
        // 0) and an offset of (1, 3, 0), the cross product has length 12 and the distance is 12 /
        // 4 = 3.
        if (c < 0 || std::sqrt(best) / std::max(ab.Magnitude(), 1e-30f) <= Convexer::kTolerance) {
            error = "the points are collinear";
            return false;
        }
        const Vector3 planeNormal = Vector3::Cross(p_[b] - p_[a], p_[c] - p_[a]).Normalized();
        int d = -1;
        best = 0;
        for (int i = 0; i < Count(); ++i) {
            const float dist = std::fabs(Vector3::Dot(planeNormal, p_[i] - p_[a]));
            if (dist > best) {
                best = dist;
                d = i;
            }
        }
        if (d < 0 || best <= Convexer::kTolerance) {
            error = "the points are coplanar";
            return false;
        }
        // Wind the first four faces outwards: the fourth point must lie behind a-b-c.
        if (Vector3::Dot(planeNormal, p_[d] - p_[a]) > 0) {
            // Swapping two corners reverses the winding and so the normal. With a at the origin, b
            // on +X, c on +Y and d on +Z, the normal was +Z, towards d, and becomes -Z.
            std::swap(b, c);
        }
        // The corner orders make each of the six edges appear once in each direction, which the
        // neighbour lookup depends on.
        AddFace(a, b, c);
        AddFace(a, d, b);
        AddFace(b, d, c);
        AddFace(c, d, a);

        std::vector<int> all;
        all.reserve(p_.size());
        for (int i = 0; i < Count(); ++i) {
            if (i != a && i != b && i != c && i != d) {
                all.push_back(i);
            }
        }
        Assign(all, {0, 1, 2, 3});

        std::vector<int> visible;
        std::vector<std::pair<int, int>> horizon;
        std::vector<int> orphans;
        std::vector<int> created;
        // One pass is enough although the list grows: points are handed out to newly appended
        // faces, which lie ahead of next, so a face already passed gains no more work.
        for (std::size_t next = 0; next < faces_.size(); ++next) {
            if (!faces_[next].alive || faces_[next].outside.empty()) {
                continue;
            }
            // The point farthest out of this face is on the hull.
            const Face& face = faces_[next];
            int eye = face.outside.front();
            float far = face.Distance(p_[eye]);
            for (int i : face.outside) {
                const float dist = face.Distance(p_[i]);
                if (dist > far) {
                    far = dist;
                    eye = i;
                }
            }
            CollectVisible(static_cast<int>(next), p_[eye], visible, horizon);
            orphans.clear();
            // The waiting points are collected before RemoveFace, which empties the list. The eye
            // is left out because it becomes a corner of the new faces.
            for (int f : visible) {
                for (int i : faces_[f].outside) {
                    if (i != eye) {
                        orphans.push_back(i);
                    }
                }
                RemoveFace(f);
            }
            created.clear();
            // Horizon edges keep the winding of the removed face, so each new face points outward
            // and meets the surviving neighbour along the reversed edge.
            for (const auto& [from, to] : horizon) {
                created.push_back(AddFace(from, to, eye));
            }
            Assign(orphans, created);
        }
        return true;
    }

    // Moves the points out, so the builder is finished after this call. The points include those
    // inside the hull, because the faces index the whole list.
    Hull Result() && {
        Hull hull;
        for (const Face& f : faces_) {
            if (f.alive) {
                hull.faces.push_back(f.v);
                hull.normals.push_back(f.normal);
            }
        }
        hull.points = std::move(p_);
        return hull;
    }

  private:
    int Count() const { return static_cast<int>(p_.size()); }

    int AddFace(int a, int b, int c) {
        Face face;
        face.v = {a, b, c};
        face.normal = Vector3::Cross(p_[b] - p_[a], p_[c] - p_[a]).Normalized();
        face.offset = Vector3::Dot(face.normal, p_[a]);
        const int index = static_cast<int>(faces_.size());
        faces_.push_back(std::move(face));
        // Each edge is registered in the face's own winding. A horizon edge takes over the key its
        // removed face had.
        edges_[EdgeKey(a, b)] = index;
        edges_[EdgeKey(b, c)] = index;
        edges_[EdgeKey(c, a)] = index;
        return index;
    }

    void RemoveFace(int f) {
        Face& face = faces_[static_cast<std::size_t>(f)];
        // The face is marked rather than erased, since the edge map, the marks and the main loop
        // all refer to faces by index.
        face.alive = false;
        face.outside.clear();
        face.outside.shrink_to_fit();
        for (int e = 0; e < 3; ++e) {
            auto it = edges_.find(EdgeKey(face.v[e], face.v[(e + 1) % 3]));
            // An entry is erased if it still names this face, so one that another face has
            // registered since stays.
            if (it != edges_.end() && it->second == f) {
                edges_.erase(it);
            }
        }
    }

    // Each point goes to the first face it is outside of; points inside every face are done with.
    void Assign(const std::vector<int>& points, const std::vector<int>& candidates) {
        for (int i : points) {
            for (int f : candidates) {
                // A point that clears no candidate by more than the tolerance is dropped for good
                // and is not tested again.
                if (faces_[static_cast<std::size_t>(f)].Distance(p_[i]) > Convexer::kTolerance) {
                    faces_[static_cast<std::size_t>(f)].outside.push_back(i);
                    break;
                }
            }
        }
    }

    // The faces the eye sees, from `start` across shared edges, and the horizon: the edges of seen faces
    // whose neighbour is not seen, in the seen face's winding.
    void CollectVisible(int start, Vector3 eye, std::vector<int>& visible, std::vector<std::pair<int, int>>& horizon) {
        visible.clear();
        horizon.clear();
        // A fresh stamp per search makes all older marks stale without clearing them. Faces added
        // since the last search start at 0, which no search uses because the first stamp is 1.
        ++visit_;
        mark_.resize(faces_.size(), 0);
        std::vector<int>& stack = stack_;
        stack.assign(1, start);
        mark_[static_cast<std::size_t>(start)] = visit_;
        while (!stack.empty()) {
            const int f = stack.back();
            stack.pop_back();
            visible.push_back(f);
            const Face& face = faces_[static_cast<std::size_t>(f)];
            for (int e = 0; e < 3; ++e) {
                const int from = face.v[e];
                const int to = face.v[(e + 1) % 3];
                auto it = edges_.find(EdgeKey(to, from));
                if (it == edges_.end()) {
                    continue;
                }
                const int n = it->second;
                if (mark_[static_cast<std::size_t>(n)] == visit_) {
                    continue;
                }
                // Any face the eye is in front of goes, however slightly: keeping one would leave a fold.
                if (faces_[static_cast<std::size_t>(n)].Distance(eye) > 0) {
                    mark_[static_cast<std::size_t>(n)] = visit_;
                    stack.push_back(n);
                } else {
                    // An unseen face is not marked, so if it borders two seen faces it adds both
                    // of its edges to the horizon.
                    horizon.emplace_back(from, to);
                }
            }
        }
    }

    std::vector<Vector3> p_;
    std::vector<Face> faces_;
    std::unordered_map<std::uint64_t, int> edges_;
    std::vector<int> mark_;
    std::vector<int> stack_;
    int visit_ = 0;
};

std::vector<Vector3> WithoutDuplicates(const std::vector<Vector3>& points) {
    std::vector<Vector3> unique = points;
    auto less = [](const Vector3& l, const Vector3& r) {
        return l.x != r.x ? l.x < r.x : (l.y != r.y ? l.y < r.y : l.z < r.z);
    };
    // Sorting puts equal points side by side, as std::unique needs. It also means that hull
    // indices refer to this sorted list and not to the caller's order.
    std::sort(unique.begin(), unique.end(), less);
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    return unique;
}

}  // namespace

Hull Convexer::Compute(const std::vector<Vector3>& points) {
    // Checked before sorting, because NaN breaks the ordering std::sort requires and would also
    // defeat the distance comparisons.
    for (const Vector3& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            Hull hull;
            hull.ok = false;
            hull.error = "a point is not finite";
            return hull;
        }
    }
    Builder builder(WithoutDuplicates(points));
    std::string error;
    const bool ok = builder.Run(error);
    // Taken on failure as well, so a failed hull still carries its distinct points. The non-finite
    // case above returns none.
    Hull hull = std::move(builder).Result();
    if (!ok) {
        hull.faces.clear();
        hull.normals.clear();
        hull.ok = false;
        hull.error = std::move(error);
    }
    return hull;
}

std::shared_ptr<engine::Mesh> Convexer::Execute(const std::vector<Vector3>& points) {
    const Hull hull = Compute(points);
    if (!hull.ok) {
        engine::log::Error("Convexer: no hull of " + std::to_string(points.size()) + " points: " + hull.error);
        return engine::Mesh::Create();
    }
    SimpleMesh mesh;
    mesh.vertices.reserve(hull.faces.size() * 3);
    for (std::size_t f = 0; f < hull.faces.size(); ++f) {
        // Indices go in before their vertices, because they are offset by the current vertex
        // count: the third face gets 6, 7, 8.
        mesh.AddTris({0, 1, 2}, false);
        mesh.AddVertices({hull.points[hull.faces[f][0]], hull.points[hull.faces[f][1]], hull.points[hull.faces[f][2]]});
        mesh.AddNormals({hull.normals[f], hull.normals[f], hull.normals[f]});
    }
    return mesh.ToMesh();
}

std::shared_ptr<engine::Mesh> Convexer::Execute(const std::vector<const engine::MeshFilter*>& filters) {
    std::vector<Vector3> points;
    for (const engine::MeshFilter* filter : filters) {
        // Filters that are null or have no mesh contribute nothing. If no points remain, the
        // overload below logs the error and returns an empty mesh.
        if (filter == nullptr || !filter->SharedMesh()) {
            continue;
        }
        // Points from differently placed objects can be combined once they are in world space, so
        // the resulting mesh is in world coordinates too.
        const engine::Matrix4x4 toWorld = filter->transform().LocalToWorldMatrix();
        for (const Vector3& v : filter->SharedMesh()->Vertices()) {
            points.push_back(toWorld.MultiplyPoint(v));
        }
    }
    return Execute(points);
}

}  // namespace fw::geometry
