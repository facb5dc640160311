/*
 * Draws an ImGui window with frame figures and the live scene tree. The constructor sets up the
 * ImGui context and then the SDL and OpenGL backends; the destructor undoes this in reverse, so
 * the window and GL context must outlive the object. ProcessEvent feeds ImGui even while the
 * overlay is hidden. Draw builds and submits a whole ImGui frame per call, walking the world's
 * roots through the recursive ObjectNode.
 */
#include "desktop/debug_overlay.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

namespace kerb::desktop {

namespace {

void ObjectNode(SceneObject& o) {
    ImGuiTreeNodeFlags flags = o.children().empty() && o.components().empty()
                                   ? ImGuiTreeNodeFlags_Leaf
                                   : ImGuiTreeNodeFlags_None;
    // Push and pop repeat the same test and must stay paired; popping before the children are
    // drawn keeps the grey to this one label.
    if (!o.ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
    // The object's address serves as the ID, so siblings with equal names open and close
    // independently.
    bool open = ImGui::TreeNodeEx(static_cast<void*>(&o), flags, "%s", o.name().c_str());
    if (!o.ActiveInHierarchy()) ImGui::PopStyleColor();
    // A closed node has pushed nothing, so TreePop is due only on the open path.
    if (!open) return;
    for (auto& c : o.components()) {
        if (ImGui::TreeNode(static_cast<void*>(c.get()), "[%s]", c->type().name().c_str())) {
            for (auto* f : c->type().AllFields())
                if (f->get) ImGui::Text("%s = %s", f->name.c_str(), f->get(*c).ToText().c_str());
            ImGui::TreePop();
        }
    }
    for (auto* ch : o.children())
        ObjectNode(*ch);
    ImGui::TreePop();
}

}  // namespace

DebugOverlay::DebugOverlay(SDL_Window* window, void* glContext) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written next to the game
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

DebugOverlay::~DebugOverlay() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void DebugOverlay::ProcessEvent(const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
}

void DebugOverlay::Draw(World& world, const FrameTimes& t) {
    if (!shown_) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Takes effect once per run, since no ini file carries the layout over; later moves by the
    // user stay.
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(340, 420), ImGuiCond_FirstUseEver);
    ImGui::Begin("kerb (F3)");
    ImGui::Text("%.0f fps, %.2f ms a frame", t.fps, t.frameMs);
    ImGui::Text("logic %.2f ms, drawing %.2f ms", t.logicMs, t.drawMs);
    ImGui::Text("%d draw calls, %d objects drawn", t.drawCalls, t.instances);
    ImGui::Text("scene %s, frame %llu", world.activeSceneName().c_str(),
                static_cast<unsigned long long>(world.frame()));
    ImGui::Separator();
    for (auto* r : world.roots())
        ObjectNode(*r);
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace kerb::desktop
