/*
 * Gives a window control a chosen accessible name, role and list of rows. MakeAccessible
 * subclasses the control and hangs a heap Description on it; when a client asks for the control's
 * accessible object with WM_GETOBJECT, AccessibleProc wraps the system's standard object in a new
 * ControlAccessible and returns that. The wrapper answers for names, roles, rows and some values
 * and states, and forwards the rest. Each wrapper has its own copy of the Description and its own
 * reference count, so it can outlive the control, while the subclass frees the original at
 * WM_NCDESTROY.
 */
#include "Accessible.h"

#include <commctrl.h>
#include <oleacc.h>

#include <optional>
#include <string>
#include <utility>

// The interfaces by __uuidof: oleacc.dll exports IID_IAccessible as data, which the
// import library would hand over as the address of a code stub.
namespace kalvix::windows {
namespace {

// What the control reports in place of the standard answers. A null name means that the window
// text is read at each request. Only the pointer is kept, so the string must outlive the control
// and every object handed out for it.
struct Description {
    const wchar_t* name;
    LONG role;
    AccessibleRows rows;
};

// CHILDID_SELF is 0, so row ids, which start at 1, never match here.
bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The BSTR is a fresh copy that the caller frees. Empty text still gives a non-null string, so a
// null result means only that memory ran out.
HRESULT Text(const std::wstring& text, BSTR* out) {
    if (out == nullptr)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT Number(LONG value, VARIANT* out) {
    if (out == nullptr)
        return E_POINTER;
    // VariantInit does not release an earlier value: the variant is treated as uninitialised
    // output.
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = value;
    return S_OK;
}

// The system's standard object for the control, with its own name and role.
class ControlAccessible final : public IAccessible {
  public:
    // Takes over the caller's reference to `standard`, without an AddRef; the destructor gives it
    // back.
    ControlAccessible(HWND control, IAccessible* standard, Description description)
        : control_(control), standard_(standard), description_(description) {}
    // A copy would release the standard object a second time.
    ControlAccessible(const ControlAccessible&) = delete;
    ControlAccessible& operator=(const ControlAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDispatch)) ||
            IsEqualIID(id, __uuidof(IAccessible))) {
            *object = static_cast<IAccessible*>(this);
            // The pointer handed out carries its own reference, which the client must release.
            AddRef();
            return S_OK;
        }
        // Nothing else: the system marshals the object by its interfaces to a screen
        // reader's process, and the standard object's own would stand in for this one.
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be gone by the return.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argument) override {
        return standard_->Invoke(member, id, locale, flags, parameters, result, exception,
                                 argument);
    }

    // IAccessible: the name, the role and a check box's state are the control's own.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // Rows come first, then the control itself; any other child id is left to the standard
        // object.
        if (const auto row = Row(child))
            return Text(description_.rows.name(*row), name);
        if (!IsSelf(child))
            return standard_->get_accName(child, name);
        if (description_.name != nullptr)
            return Text(description_.name, name);
        // The extra character is room for the terminator: for "Start" the buffer holds 6,
        // GetWindowTextW returns 5, and the resize cuts the terminator off. A control without text
        // gives an empty name.
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control_)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(control_, text.data(), static_cast<int>(text.size()))));
        return Text(text, name);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (Row(child))
            return Number(ROLE_SYSTEM_LISTITEM, role);
        if (!IsSelf(child))
            return standard_->get_accRole(child, role);
        return Number(description_.role, role);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        // Only a combo box with rows has its value replaced: it is the name of the row shown.
        if (IsSelf(child) && description_.rows.name && description_.role == ROLE_SYSTEM_COMBOBOX) {
            const LRESULT shown = SendMessageW(control_, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is chosen; the value is then an
            // empty string.
            return Text(shown < 0 ? std::wstring()
                                  : description_.rows.name(static_cast<std::size_t>(shown)),
                        value);
        }
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        // Without a row counter the standard object's children stay visible; with one, the rows
        // take their place.
        if (!description_.rows.count)
            return standard_->get_accChildCount(count);
        if (count == nullptr)
            return E_POINTER;
        *count = static_cast<long>(description_.rows.count());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (!Row(child))
            return standard_->get_accChild(child, object);
        // A row is a simple element of its list, not an object of its own.
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        // S_FALSE with a null object tells the client to keep asking this object, passing the
        // row's child id.
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (const auto row = Row(child)) {
            // List boxes and combo boxes use different messages for the current row; any role but
            // the combo box's is asked as a list box.
            const UINT current =
                description_.role == ROLE_SYSTEM_COMBOBOX ? CB_GETCURSEL : LB_GETCURSEL;
            // With no selection the answer is -1, which equals no row, so every row reads as
            // unselected.
            const bool selected =
                SendMessageW(control_, current, 0, 0) == static_cast<LRESULT>(*row);
            return Number(STATE_SYSTEM_SELECTABLE | (selected ? STATE_SYSTEM_SELECTED : 0), state);
        }
        // The standard state is kept for everything but the checked bit, which is changed only
        // when the call succeeded and gave an integer.
        const HRESULT result = standard_->get_accState(child, state);
        if (SUCCEEDED(result) && IsSelf(child) && state->vt == VT_I4 &&
            description_.role == ROLE_SYSTEM_CHECKBUTTON) {
            // Cleared first, so that a checked bit from the standard object cannot survive when
            // the control says otherwise. Only BST_CHECKED sets it again; an indeterminate box
            // reads as unchecked.
            state->lVal &= ~STATE_SYSTEM_CHECKED;
            if (SendMessageW(control_, BM_GETCHECK, 0, 0) == BST_CHECKED)
                state->lVal |= STATE_SYSTEM_CHECKED;
        }
        return result;
    }

    // The rest as the system's standard object answers.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

  private:
    // Private, so that the object can be destroyed only through Release.
    ~ControlAccessible() { standard_->Release(); }

    // The row, from 0, that `child` (from 1) stands for, when the control has rows.
    std::optional<std::size_t> Row(const VARIANT& child) const {
        // Id 0 is the control itself and negative ids are not rows; both must be turned away
        // before the subtraction, which would wrap round in the unsigned type.
        if (child.vt != VT_I4 || child.lVal <= 0 || !description_.rows.count)
            return std::nullopt;
        // With 3 rows, id 3 gives row 2, while id 4 gives row 3, which is past the end and yields
        // nothing. The count is asked anew each time, so the answer follows the list as it is now.
        const auto row = static_cast<std::size_t>(child.lVal - 1);
        if (row >= description_.rows.count())
            return std::nullopt;
        return row;
    }

    // Starts at 1 for the creator, which must call Release once.
    LONG references_ = 1;
    HWND control_;
    IAccessible* standard_;
    Description description_;
};

// Identifies the subclass together with the procedure; setting and removing it must use the same
// pair.
constexpr UINT_PTR kSubclassId = 0x4B41;  // "KA"

// Runs ahead of the control's own procedure. `data` is the Description that MakeAccessible
// allocated, owned by the subclass until WM_NCDESTROY.
LRESULT CALLBACK AccessibleProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR data) {
    auto* description = reinterpret_cast<Description*>(data);
    // Only the low 32 bits of lParam hold the object id, so it is narrowed before the comparison
    // with the negative OBJID_CLIENT. Requests for other parts, such as scroll bars, go on to the
    // default handling.
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        IAccessible* standard = nullptr;
        // If this fails, the message falls through to the control's default answer.
        if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                                reinterpret_cast<void**>(&standard)))) {
            auto* accessible = new ControlAccessible(control, standard, *description);
            const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, accessible);
            // LresultFromObject takes the references it needs, so the creator's is dropped here.
            // If it failed, this frees the wrapper and, with it, the standard object.
            accessible->Release();
            return result;
        }
    } else if (message == WM_NCDESTROY) {
        // The last message a window gets: the subclass is taken off before its data is deleted, so
        // no later call can meet a dangling pointer.
        RemoveWindowSubclass(control, AccessibleProc, kSubclassId);
        delete description;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

// Call it once for each control, on the thread that owns the window, as SetWindowSubclass does not
// work across threads. A second call would replace the stored pointer instead of adding a
// subclass.
void MakeAccessible(HWND control, const wchar_t* name, LONG role, AccessibleRows rows) {
    auto* description = new Description{name, role, std::move(rows)};
    // On success the subclass owns the description. On failure no WM_NCDESTROY would reach
    // AccessibleProc to free it, so it is deleted here and the control keeps its standard
    // accessibility.
    if (!SetWindowSubclass(control, AccessibleProc, kSubclassId,
                           reinterpret_cast<DWORD_PTR>(description)))
        delete description;
}

}  // namespace kalvix::windows
