import { useAppStore } from "../store/appStore";

// An icon that shows its key letter instead while the hotkeys are revealed.
export function HotkeyIcon({ icon, hotkey }: { icon: string; hotkey?: string }) {
  const showHotkeys = useAppStore((state) => state.showHotkeys);
  if (showHotkeys && hotkey) {
    return (
      <span className="inline-flex size-5 items-center justify-center rounded-[.625rem] border border-current/30 text-[11px] font-semibold">
        {hotkey}
      </span>
    );
  }
  return <span className="material-icons text-[16px]">{icon}</span>;
}
