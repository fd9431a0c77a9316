#include <fw/app/tasks/cancellation_source_root.h>

namespace fw::app {

engine::CancellationToken CancellationSourceRoot::Token() {
    // Never destroyed: flows may still hold the token while static objects are torn down at exit.
    static engine::CancellationSource* root = new engine::CancellationSource();
    return root->Token();
}

}  // namespace fw::app
