// The icons a cleanup profile can carry, by the name stored in its `icon` field.
import Briefcase from "@lucide/svelte/icons/briefcase";
import Bug from "@lucide/svelte/icons/bug";
import Code from "@lucide/svelte/icons/code";
import FileText from "@lucide/svelte/icons/file-text";
import Globe from "@lucide/svelte/icons/globe";
import List from "@lucide/svelte/icons/list";
import Mail from "@lucide/svelte/icons/mail";
import MessageSquare from "@lucide/svelte/icons/message-square";
import PenLine from "@lucide/svelte/icons/pen-line";
import Smile from "@lucide/svelte/icons/smile";
import Sparkles from "@lucide/svelte/icons/sparkles";
import Zap from "@lucide/svelte/icons/zap";

export const PROFILE_ICONS = { Mail, Bug, List, Sparkles, FileText, MessageSquare, Code, PenLine, Briefcase, Smile, Zap, Globe };

// An unknown name (a hand-edited settings file) falls back to a neutral icon.
export function profileIcon(name) {
  return PROFILE_ICONS[name] ?? Sparkles;
}
