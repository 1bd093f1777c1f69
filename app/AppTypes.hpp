#pragma once
// Registers the application flow's components: sign-in, home screen, settings panels, loading, ad, links.
namespace zephlan {
void registerAppTypes();
}  // namespace zephlan
