// The peer triangulation: a constrained Delaunay triangulation of the polygon's edges, then the faces
// inside the polygon found by a flood from outside (crossing a constrained edge flips inside/outside).
// Its own file: the peer's headers are heavy and only this bench needs them.
#include "cgal_peer.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include <deque>

namespace bench_peer {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<Kernel>;
using Fbi = CGAL::Triangulation_face_base_with_info_2<int, Kernel>;  // -1 unvisited, else nesting depth
using Fb = CGAL::Constrained_triangulation_face_base_2<Kernel, Fbi>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

}  // namespace

int TriangulatePolygon(const std::vector<std::array<double, 2>>& polygon) {
    Cdt cdt;
    std::vector<Kernel::Point_2> points;
    points.reserve(polygon.size());
    for (const auto& p : polygon) {
        points.emplace_back(p[0], p[1]);
    }
    cdt.insert_constraint(points.begin(), points.end(), true);
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) {
        f->info() = -1;
    }
    int inside = 0;
    std::deque<std::pair<Cdt::Face_handle, int>> queue{{cdt.infinite_face(), 0}};
    while (!queue.empty()) {
        auto [face, depth] = queue.front();
        queue.pop_front();
        if (face->info() != -1) {
            continue;
        }
        face->info() = depth;
        if (depth % 2 == 1) {
            ++inside;
        }
        for (int i = 0; i < 3; ++i) {
            Cdt::Face_handle next = face->neighbor(i);
            if (next->info() != -1) {
                continue;
            }
            if (cdt.is_constrained(Cdt::Edge(face, i))) {
                queue.emplace_back(next, depth + 1);
            } else {
                queue.emplace_front(next, depth);
            }
        }
    }
    return inside;
}

}  // namespace bench_peer
