/*
 * Puts one procedure, chainProcedure, in front of a window's own and lets it run a list of
 * subclasses kept per window and thread. Each message goes through callFrom, which records the
 * running subclass in `frames`; DefSubclassProc looks there to find where to go on. Removal only
 * marks a node, and settle erases marked nodes once the chain's depth is back at 0, restoring the
 * earlier procedure if it can. Function and closure subclasses share the same list.
 */
#include "platform/win/Subclass.h"

#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/Window.h"
#include "platform/win/WindowTable.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

struct SubclassNode {
    SUBCLASSPROC proc = nullptr;  // null for a closure
    UINT_PTR id = 0;
    DWORD_PTR refData = 0;
    std::shared_ptr<platform::SubclassFunction> closure;
    // Set at once on removal; callFrom and findNode skip the node from then on, though it stays in
    // the list until settle runs.
    bool removed = false;
};

struct Chain {
    WNDPROC previous = nullptr;                        // the procedure the chain stands in front of
    std::vector<std::shared_ptr<SubclassNode>> nodes;  // newest first
    // Raised by chainProcedure and callBehindSubclass. DefSubclassProc need not raise it, since it
    // continues a chain only within one of their calls.
    int depth = 0;                                     // calls of the chain now running
};

// A call of one subclass in progress; DefSubclassProc continues after it.
struct Frame {
    HWND hwnd;
    // Shared ownership keeps chain and node alive for the call even if the map drops them.
    std::shared_ptr<Chain> chain;
    std::shared_ptr<SubclassNode> node;
};

// Windows and their subclasses never leave their thread, so the chains are per thread.
thread_local std::unordered_map<HWND, std::shared_ptr<Chain>> chains;
thread_local std::vector<Frame> frames;
// Starts at 1 because addSubclass returns 0 for failure.
thread_local UINT_PTR nextClosureId = 1;

LRESULT chainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

bool ownedByThisThread(HWND hwnd) {
    const DWORD owner = platform::detail::windowOwner(hwnd).threadId;
    if (owner == GetCurrentThreadId()) return true;
    SetLastError(owner == 0 ? ERROR_INVALID_WINDOW_HANDLE : ERROR_ACCESS_DENIED);
    return false;
}

// Calls the first live subclass after `after` (from the top when null), or the previous
// procedure when none is left.
LRESULT callFrom(const std::shared_ptr<Chain>& chain, const SubclassNode* after, HWND hwnd, UINT message,
                 WPARAM wParam, LPARAM lParam) {
    auto it = chain->nodes.begin();
    if (after) {
        // A node removed during its own call is still in the list while depth is above 0, so its
        // place can be found. Were it erased early, the search would end at once and skip the
        // older subclasses.
        it = std::find_if(chain->nodes.begin(), chain->nodes.end(), [&](const auto& n) { return n.get() == after; });
        if (it != chain->nodes.end()) ++it;
    }
    it = std::find_if(it, chain->nodes.end(), [](const auto& n) { return !n->removed; });
    if (it == chain->nodes.end()) return CallWindowProcW(chain->previous, hwnd, message, wParam, lParam);
    // Owned copy, because the subclass may add others during the call and so invalidate the
    // iterator.
    const std::shared_ptr<SubclassNode> node = *it;
    frames.push_back(Frame{hwnd, chain, node});
    // Pops the frame on return and on an exception alike, so `frames` stays matched to the running
    // calls.
    struct PopFrame {
        ~PopFrame() { frames.pop_back(); }
    } popFrame;
    if (node->closure) return (*node->closure)(hwnd, message, wParam, lParam);
    return node->proc(hwnd, message, wParam, lParam, node->id, node->refData);
}

// Lets go of removed subclasses once no call runs; an empty chain steps out of the way again
// if nobody has subclassed the window on top of it meanwhile.
void settle(HWND hwnd, const std::shared_ptr<Chain>& chain) {
    if (chain->depth > 0) return;
    std::erase_if(chain->nodes, [](const auto& n) { return n->removed; });
    if (!chain->nodes.empty()) return;
    if (!IsWindow(hwnd)) {
        chains.erase(hwnd);
        return;
    }
    // If someone has subclassed on top, their procedure may still call chainProcedure, so the
    // empty chain stays in the map and passes messages to `previous`.
    if (platform::detail::windowProcedure(hwnd) == &chainProcedure) {
        platform::detail::replaceProcedureKeepingCharset(hwnd, chain->previous);
        // Erasing comes last because `chain` may refer to the map's own entry, as it does when
        // removeNode calls.
        chains.erase(hwnd);
    }
}

// The procedure a subclassed window has: runs the chain.
LRESULT chainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto found = chains.find(hwnd);
    if (found == chains.end()) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Holds the chain in case its map entry is erased during the call.
    const std::shared_ptr<Chain> chain = found->second;
    ++chain->depth;
    LRESULT result;
    try {
        result = callFrom(chain, nullptr, hwnd, message, wParam, lParam);
    } catch (...) {
        // Nodes marked during a call that throws wait for a later settle.
        --chain->depth;
        throw;
    }
    --chain->depth;
    if (message == WM_NCDESTROY)
        for (auto& node : chain->nodes) node->removed = true;
    settle(hwnd, chain);
    return result;
}

// Reuses an existing chain, even an empty one. Hooking in a second time would make `previous` a
// procedure that may lead back to chainProcedure, an endless loop.
std::shared_ptr<Chain> chainFor(HWND hwnd) {
    auto& chain = chains[hwnd];
    if (chain) return chain;
    chain = std::make_shared<Chain>();
    chain->previous = platform::detail::replaceProcedureKeepingCharset(hwnd, &chainProcedure);
    return chain;
}

// Closures have a null proc, and SetWindowSubclass refuses null, so a search with null finds
// closures only.
std::shared_ptr<SubclassNode> findNode(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
    const auto found = chains.find(hwnd);
    if (found == chains.end()) return nullptr;
    for (const auto& node : found->second->nodes)
        if (!node->removed && node->proc == proc && node->id == id) return node;
    return nullptr;
}

BOOL removeNode(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
    const auto node = findNode(hwnd, proc, id);
    if (!node) return FALSE;
    node->removed = true;
    // findNode has just found the entry, so the index adds none.
    settle(hwnd, chains[hwnd]);
    return TRUE;
}

}  // namespace

BOOL SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR idSubclass, DWORD_PTR refData) {
    if (!proc || !ownedByThisThread(hwnd)) return FALSE;
    if (const auto node = findNode(hwnd, proc, idSubclass)) {
        // An existing subclass keeps its place in the chain.
        node->refData = refData;
        return TRUE;
    }
    auto node = std::make_shared<SubclassNode>();
    node->proc = proc;
    node->id = idSubclass;
    node->refData = refData;
    auto chain = chainFor(hwnd);
    // A message already on its way down the chain does not reach the new node, as callFrom only
    // looks further back.
    chain->nodes.insert(chain->nodes.begin(), std::move(node));
    return TRUE;
}

BOOL GetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR idSubclass, DWORD_PTR* refData) {
    const auto node = proc ? findNode(hwnd, proc, idSubclass) : nullptr;
    if (refData) *refData = node ? node->refData : 0;
    return node ? TRUE : FALSE;
}

BOOL RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR idSubclass) {
    return proc ? removeNode(hwnd, proc, idSubclass) : FALSE;
}

LRESULT DefSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Searches from the innermost call, since calls for other windows may be nested in between.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->hwnd != hwnd) continue;
        const Frame frame = *it;  // callFrom pushes onto `frames`
        return callFrom(frame.chain, frame.node.get(), hwnd, message, wParam, lParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);  // not called from inside a subclass
}

namespace platform {

UINT_PTR addSubclass(HWND hwnd, SubclassFunction subclass) {
    if (!subclass || !ownedByThisThread(hwnd)) return 0;
    auto node = std::make_shared<SubclassNode>();
    node->id = nextClosureId++;
    node->closure = std::make_shared<SubclassFunction>(std::move(subclass));
    const UINT_PTR id = node->id;
    auto chain = chainFor(hwnd);
    chain->nodes.insert(chain->nodes.begin(), std::move(node));
    return id;
}

bool removeSubclass(HWND hwnd, UINT_PTR id) { return removeNode(hwnd, nullptr, id) == TRUE; }

LRESULT callBehindSubclass(HWND hwnd, UINT_PTR id, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto found = chains.find(hwnd);
    const auto node = findNode(hwnd, nullptr, id);
    if (found == chains.end() || !node) return platform::detail::callWindow(hwnd, message, wParam, lParam);
    const std::shared_ptr<Chain> chain = found->second;
    // Needed when called from outside the chain, where depth is 0 and a removal would otherwise
    // erase nodes in mid-call.
    ++chain->depth;
    LRESULT result;
    try {
        result = callFrom(chain, node.get(), hwnd, message, wParam, lParam);
    } catch (...) {
        --chain->depth;
        throw;
    }
    --chain->depth;
    settle(hwnd, chain);
    return result;
}

}  // namespace platform
