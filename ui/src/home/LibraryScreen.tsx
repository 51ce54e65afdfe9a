import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState } from "react";
import { DottedBackground } from "../controls/DottedBackground";
import { TipsPopover } from "../controls/TipsPopover";
import { SkillInstallerPanel } from "../installer/SkillInstallerPanel";
import { SettingsView } from "../settings/SettingsView";
import { onDragDropEvent } from "../shell/events";
import { invoke } from "../shell/invoke";
import { IS_MAC } from "../shell/platform";
import { getVersion } from "../shell/plugins";
import { useAppStore } from "../store/appStore";
import { HelpView } from "./HelpView";
import { HomeView } from "./HomeView";
import { createLibraryActions } from "./libraryActions";
import { OnboardingModal } from "./OnboardingModal";
import { isSlideSearchKey } from "./rules";
import { libraryTips, type HelpTab, type ViewId } from "./screen";
import { Sidebar } from "./Sidebar";
import { SlidesView } from "./SlidesView";

const TIPS = libraryTips(IS_MAC);

function Heading({ children }: { children: string }) {
  return <h1 className="mb-6 text-2xl font-bold text-(--text-primary)">{children}</h1>;
}

// The screen of the route "/": the library, its views and the ways of opening a deck.
export function LibraryScreen() {
  const navigate = useNavigate();
  // Shown once: the address loses it at once, so a later visit of the home screen does not repeat
  // it.
  const search = useSearch({ from: "/" });
  const [notice] = useState(search.notice);
  const [activeView, setActiveView] = useState<ViewId>("home");
  const [unsupportedError, setUnsupportedError] = useState<string | null>(null);
  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const [isDragging, setIsDragging] = useState(false);
  const [searchQuery, setSearchQuery] = useState("");
  const [helpTab, setHelpTab] = useState<HelpTab>("getting-started");
  const [showOnboarding, setShowOnboarding] = useState(false);
  const [appVersion, setAppVersion] = useState("");
  const [refreshKey, setRefreshKey] = useState(0);
  const [urlInput, setUrlInput] = useState("");
  const [isDownloading, setIsDownloading] = useState(false);
  const mainAreaRef = useRef<HTMLElement>(null);
  const searchInputRef = useRef<HTMLInputElement>(null);

  // Built once: everything it touches is a state setter or read from the store when called.
  const actions = useMemo(
    () =>
      createLibraryActions({
        invoke,
        startPresentation: (path) => useAppStore.getState().startPresentation(path),
        slideCount: () => useAppStore.getState().presentation.slideCount,
        // The port goes into the address too: a presenter page loaded again reads it there.
        openPresenter: (file) =>
          void navigate({ to: "/present", search: { file, port: useAppStore.getState().presentation.port } }),
        setUnsupportedError,
        showUnsupported: (text) => {
          setUnsupportedError(text);
          setActiveView("help");
          setHelpTab("unsupported");
        },
        setUrlInput,
        setDownloading: setIsDownloading,
        refreshLists: () => setRefreshKey((key) => key + 1),
      }),
    [navigate],
  );

  useEffect(() => {
    if (notice !== undefined) void navigate({ to: "/", search: {}, replace: true });
  }, [notice, navigate]);

  useEffect(() => {
    getVersion().then(setAppVersion, () => {});
    invoke<boolean>("get_onboarding_complete").then(
      (complete) => {
        if (complete === false) setShowOnboarding(true);
      },
      () => {},
    );
  }, []);

  useEffect(() => {
    let live = true;
    let stop: (() => void) | undefined;
    onDragDropEvent(({ payload }) => {
      if (!live) return;
      if (payload.type === "enter" || payload.type === "over") setIsDragging(true);
      else if (payload.type === "leave") setIsDragging(false);
      else if (payload.type === "drop") {
        setIsDragging(false);
        actions.dropFiles(payload.paths);
      }
    }).then(
      (unlisten) => {
        // The subscription may complete after the screen has gone.
        if (live) stop = unlisten;
        else unlisten();
      },
      (error) => console.error("Failed to listen for file drops:", error),
    );
    return () => {
      live = false;
      stop?.();
    };
  }, [actions]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isSlideSearchKey(event)) return;
      event.preventDefault();
      setActiveView("slides");
      requestAnimationFrame(() => searchInputRef.current?.focus());
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  const dismissOnboarding = () => {
    setShowOnboarding(false);
    invoke("set_onboarding_complete").catch(() => {});
  };

  const presentFile = (path: string) => void actions.presentFile(path);
  const openFileDialog = () => void actions.openFileDialog();

  return (
    <div data-slot="library-screen" className="flex h-full flex-col bg-(--bg-sidebar)">
      <header className="flex h-12 shrink-0 items-center gap-2.5 px-3">
        <button
          type="button"
          title={sidebarCollapsed ? "Expand sidebar" : "Collapse sidebar"}
          aria-label={sidebarCollapsed ? "Expand sidebar" : "Collapse sidebar"}
          onClick={() => setSidebarCollapsed((collapsed) => !collapsed)}
          className="flex size-8 items-center justify-center rounded-lg text-(--text-muted) transition-colors hover:bg-(--bg-active) hover:text-(--text-primary)"
        >
          <span aria-hidden="true" className="material-icons">
            {sidebarCollapsed ? "menu" : "menu_open"}
          </span>
        </button>
        <span aria-hidden="true" className="material-icons text-(--brand)">
          slideshow
        </span>
        <span className="text-base font-bold text-(--text-primary)">Kestrova</span>
        <div className="flex-1" />
        <TipsPopover tips={TIPS} />
      </header>
      <div className="flex min-h-0 flex-1">
        <Sidebar activeView={activeView} collapsed={sidebarCollapsed} onSelect={setActiveView} />
        <main
          ref={mainAreaRef}
          className="relative mr-3 mb-3 min-w-0 flex-1 overflow-y-auto rounded-2xl bg-(--bg-main)"
        >
          {/* The dots cover the whole scrolled content, not only its first screen. */}
          <div className="relative min-h-full">
            <DottedBackground containerRef={mainAreaRef} />
            <div className="relative mx-auto max-w-[896px] p-8 lg:px-16">
              {activeView === "home" && (
                <HomeView
                  notice={notice}
                  appVersion={appVersion}
                  refreshKey={refreshKey}
                  onNavigate={setActiveView}
                  onOpenFile={openFileDialog}
                  onLoadSample={() => void actions.loadSample()}
                  onPresent={presentFile}
                />
              )}
              {activeView === "slides" && (
                <SlidesView
                  searchQuery={searchQuery}
                  onSearchQueryChange={setSearchQuery}
                  searchInputRef={searchInputRef}
                  isDragging={isDragging}
                  urlInput={urlInput}
                  onUrlInputChange={setUrlInput}
                  isDownloading={isDownloading}
                  onOpenUrl={() => void actions.openUrlInput(urlInput)}
                  onOpenFile={openFileDialog}
                  onPresent={presentFile}
                  refreshKey={refreshKey}
                />
              )}
              <section data-slot="installer-region" hidden={activeView !== "installer"}>
                <Heading>Skill Installer</Heading>
                <SkillInstallerPanel />
              </section>
              {activeView === "settings" && (
                <section data-slot="settings-region">
                  <Heading>Settings</Heading>
                  <SettingsView onFoldersChanged={() => setRefreshKey((key) => key + 1)} />
                </section>
              )}
              {activeView === "help" && (
                <HelpView
                  helpTab={helpTab}
                  onHelpTabChange={setHelpTab}
                  unsupportedError={unsupportedError}
                  onShowGuide={() => setShowOnboarding(true)}
                />
              )}
            </div>
          </div>
        </main>
      </div>
      {showOnboarding && <OnboardingModal onClose={dismissOnboarding} onNavigate={setActiveView} />}
    </div>
  );
}
